/*
 * Makes the program start at login through a desktop entry in an autostart folder: writing the
 * file turns this on, removing it turns it off, and whether it is on is kept nowhere else.
 * `abilita` gets the content from `voce`, which escapes the program's path in two layers for the
 * Exec line. `abilitato` reads the file afresh at each call, so changes made by other programs
 * show.
 */
#include "settings/avvio_al_login.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <utility>

#include "settings/log_settings.h"

namespace ciarlino {
namespace {

const QString nomeVoce = QStringLiteral("ciarlino.desktop");

// An argument of an Exec key: quoted when it holds a character the key reserves,
// with the characters that stay special inside quotes escaped.
QString argomentoExec(const QString& argomento) {
    static const QString riservati = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString sicuro = argomento;
    // A percent sign starts a field code in an Exec key, so a literal one is doubled: /opt/50%/app
    // becomes /opt/50%%/app.
    sicuro.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool daCitare = false;
    for (const QChar c : sicuro) daCitare = daCitare || riservati.contains(c);
    if (!daCitare) return sicuro;
    QString citato = QStringLiteral("\"");
    for (const QChar c : sicuro) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            citato += QLatin1Char('\\');
        citato += c;
    }
    return citato + QLatin1Char('"');
}

// A string value of a desktop entry, with the escapes of the format.
QString valoreVoce(const QString& testo) {
    QString v;
    for (const QChar c : testo) {
        switch (c.unicode()) {
            case '\\':
                v += QStringLiteral("\\\\");
                break;
            case '\n':
                v += QStringLiteral("\\n");
                break;
            case '\t':
                v += QStringLiteral("\\t");
                break;
            case '\r':
                v += QStringLiteral("\\r");
                break;
            default:
                v += c;
        }
    }
    return v;
}

}  // namespace

AvvioXdg::AvvioXdg(QString programma, QString cartella)
    : programma_(std::move(programma)), cartella_(std::move(cartella)) {}

QString AvvioXdg::cartellaPredefinita() {
    const QString configurazione = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configurazione.isEmpty() && QDir::isAbsolutePath(configurazione))
        return configurazione + QStringLiteral("/autostart");
    return QDir::homePath() + QStringLiteral("/.config/autostart");
}

QString AvvioXdg::programmaPredefinito() {
#ifdef CIARLINO_PROGRAMMA_INSTALLATO
    const QFileInfo installato(QStringLiteral(CIARLINO_PROGRAMMA_INSTALLATO));
    // The installed path is used only when an executable file is there; otherwise the entry names
    // the binary now running.
    if (installato.isFile() && installato.isExecutable()) return installato.filePath();
#endif
    return QCoreApplication::applicationFilePath();
}

QString AvvioXdg::percorsoVoce() const { return cartella_ + QLatin1Char('/') + nomeVoce; }

QByteArray AvvioXdg::voce(const QString& programma) {
    QString testo = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Ciarlino\n"
        "Comment=Le notifiche del desktop raccontate da un personaggio animato\n"
        "Icon=ciarlino\n"
        "Terminal=false\n");
    // Quoting comes first and the string escapes second, because a reader undoes them in the
    // opposite order. For /opt/a$b the first step gives "/opt/a\$b" and the second "/opt/a\\$b",
    // quotes included.
    testo += QStringLiteral("Exec=") + valoreVoce(argomentoExec(programma)) + QLatin1Char('\n');
    return testo.toUtf8();
}

bool AvvioXdg::abilitato() const {
    QFile file(percorsoVoce());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    bool nelGruppo = false;
    while (!file.atEnd()) {
        const QByteArray riga = file.readLine().trimmed();
        if (riga.startsWith('[')) {
            // A Hidden key in another group, such as an action's, must not count.
            nelGruppo = riga == "[Desktop Entry]";
            continue;
        }
        if (!nelGruppo) continue;
        const qsizetype uguale = riga.indexOf('=');
        if (uguale < 0 || riga.left(uguale).trimmed() != "Hidden") continue;
        // Spaces around the equals sign are dropped, so "Hidden = true" turns the entry off too;
        // the value must match exactly.
        if (riga.mid(uguale + 1).trimmed() == "true") return false;
    }
    return true;
}

bool AvvioXdg::abilita() {
    if (!QDir().mkpath(cartella_)) {
        qCWarning(logSettings) << "cannot make the autostart folder" << cartella_;
        return false;
    }
    QSaveFile file(percorsoVoce());
    // QSaveFile writes to a temporary file that commit moves into place, so a failure leaves an
    // earlier entry as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(voce(programma_)) < 0 || !file.commit()) {
        qCWarning(logSettings) << "cannot write" << percorsoVoce() << file.errorString();
        return false;
    }
    return true;
}

bool AvvioXdg::disabilita() {
    const QFileInfo info(percorsoVoce());
    // exists() follows links and is false for one whose target is gone; the second test makes sure
    // such a link is removed too.
    if (!info.exists() && !info.isSymLink()) return true;
    if (!QFile::remove(percorsoVoce())) {
        qCWarning(logSettings) << "cannot remove" << percorsoVoce();
        return false;
    }
    return true;
}

}  // namespace ciarlino
