/*
 * Turns a desktop entry id into the application's display name. The id is stripped of its suffix
 * and checked, then answered from a table in memory; only on a miss is the file located and
 * parsed. The table is shared by all calls without a lock, so calls must not overlap on different
 * threads.
 */
#include "intake/bus/voci_desktop.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace ciarlino {
namespace {

constexpr qsizetype idPiuLungo = 255;
constexpr qint64 filePiuGrande = 256 * 1024;
constexpr int risposteRicordate = 256;

bool idAccettabile(const QString& id) {
    if (id.isEmpty() || id.size() > idPiuLungo || id.startsWith(u'.')) return false;
    for (QChar c : id) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (!ok) return false;
    }
    return true;
}

// Reads left to right once, so an escaped backslash is not read again: `\\s` gives `\s`, not a
// backslash and a space. An unknown escape loses its backslash; a lone one at the end stays.
QString senzaEscape(const QString& v) {
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size()) {
            const QChar c = v[++i];
            if (c == u's')
                out += u' ';
            else if (c == u'n')
                out += u'\n';
            else if (c == u't')
                out += u'\t';
            else if (c == u'r')
                out += u'\r';
            else
                out += c;
        } else {
            out += v[i];
        }
    }
    return out;
}

}  // namespace

std::optional<QString> nomeInVoceDesktop(const QByteArray& contenuto) {
    bool nelGruppo = false;
    for (const QByteArray& grezza : contenuto.split('\n')) {
        // Trimming also removes the '\r' of files with CRLF line ends.
        const QString riga = QString::fromUtf8(grezza).trimmed();
        if (riga.startsWith(u'[')) {
            nelGruppo = riga == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!nelGruppo || riga.startsWith(u'#')) continue;
        const qsizetype uguale = riga.indexOf(u'=');
        if (uguale < 0) continue;
        // The whole key must match, so a translated "Name[it]" is passed over. The first Name
        // decides, even when empty.
        if (riga.left(uguale).trimmed() == QLatin1String("Name")) {
            const QString nome = senzaEscape(riga.mid(uguale + 1).trimmed());
            if (nome.isEmpty()) return std::nullopt;
            return nome;
        }
    }
    return std::nullopt;
}

std::optional<QString> nomeDaVoceDesktop(const QString& voce) {
    QString id = voce;
    if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
    if (!idAccettabile(id)) return std::nullopt;

    static QHash<QString, std::optional<QString>> ricordate;
    if (auto it = ricordate.constFind(id); it != ricordate.constEnd()) return *it;

    std::optional<QString> nome;
    const QString percorso = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                    id + QLatin1String(".desktop"));
    if (!percorso.isEmpty()) {
        QFile f(percorso);
        if (f.open(QIODevice::ReadOnly) && f.size() <= filePiuGrande)
            nome = nomeInVoceDesktop(f.readAll());
    }
    // The table is emptied whole when full. Misses are stored too, so an entry installed later can
    // stay unknown until then.
    if (ricordate.size() >= risposteRicordate) ricordate.clear();
    ricordate.insert(id, nome);
    return nome;
}

}  // namespace ciarlino
