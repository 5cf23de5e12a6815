/*
 * Drives the desktop script for end-to-end tests. The constructor runs its "avvia" command on a
 * new temporary folder and reads back the variables written there; later commands run with those
 * variables, and the destructor runs "ferma" on the same folder.
 */
#include "supporto/desktop.h"

#include <QDir>
#include <QRegularExpression>

#include "supporto/supporto.h"

namespace ciarlino::test {

QString scriptDesktop() { return QStringLiteral(CIARLINO_SCRIPT_DESKTOP); }

Desktop::Desktop(const QString& demone, int avvioMs) {
    cartella_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/ciarlino-e2e-XXXXXX");
    // ambiente_ is still empty here, so esegui leaves the script the test's own environment.
    avviato_ = esegui({scriptDesktop(), "avvia", cartella_->path(), demone}, avvioMs).codice == 0;
    if (!avviato_) return;
    // The variables of the desktop: lines of the form export NOME='valore'.
    const QString testo = leggiFile(cartella_->path() + "/ambiente");
    // The line export DISPLAY=':7' gives DISPLAY and :7. A value containing a single quote does
    // not match, and its line is skipped.
    static const QRegularExpression riga(QStringLiteral("^export ([A-Z_]+)='([^']*)'$"),
                                         QRegularExpression::MultilineOption);
    ambiente_ = QProcessEnvironment::systemEnvironment();
    ambiente_.remove("WAYLAND_DISPLAY");
    ambiente_.remove("XDG_DOWNLOAD_DIR");
    // The test runner's own offscreen platform is not for the programs on the desktop.
    ambiente_.remove("QT_QPA_PLATFORM");
    for (auto it = riga.globalMatch(testo); it.hasNext();) {
        const auto m = it.next();
        ambiente_.insert(m.captured(1), m.captured(2));
    }
}

Desktop::~Desktop() {
    // Also after a start that failed half-way: whatever did start stops.
    esegui({scriptDesktop(), "ferma", cartella_->path()}, 30000);
}

Esito Desktop::esegui(const QStringList& comando, int ms) const {
    QProcess p;
    if (!ambiente_.isEmpty()) p.setProcessEnvironment(ambiente_);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(comando.first(), comando.mid(1));
    if (!p.waitForFinished(ms)) {
        p.kill();
        // Waits for the killed process to end, so that its remaining output can be read and p is
        // not destroyed while it runs.
        p.waitForFinished();
        return {-1, QString::fromUtf8(p.readAll())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll()).trimmed()};
}

// The caller owns the process; destroying the QProcess kills it if it is still running.
std::unique_ptr<QProcess> Desktop::lancia(const QStringList& comando) const {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(ambiente_);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(comando.first(), comando.mid(1));
    p->waitForStarted();
    return p;
}

}  // namespace ciarlino::test
