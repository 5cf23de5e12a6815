#pragma once

#include <QString>
#include <QTime>

namespace ciarlino::Registro {

// The optional diagnostic log: one time-stamped entry per call, appended to a file
// in the desktop's download folder. It records notification texts, so the file is
// private to the user (created with mode 0600).

// Appends one entry for `testo` when the log is on. Whatever the text holds, an
// entry is exactly one line: its control characters are written as visible escapes. Never fails
// towards the caller: an entry that cannot be written (for instance with no download folder) is
// dropped. May be called from any thread; simultaneous calls never lose or mix entries.
void scrivi(const QString& testo);

// Whether entries are written: the setting "logDiagnostico", read at every call.
bool attivo();

// The log file: the download folder + "/Ciarlino-log.txt", fixed at first use.
QString percorso();

// `testo` with every control character (and the Unicode line and paragraph
// separators) written as a visible escape: \n, \r, \t, \x1b, \u2028. The rest is kept.
QString senzaControlli(const QString& testo);

// One entry: `ora` as "HH:mm:ss.SSS", one space, `testo` without control characters,
// a line feed.
QString voce(const QTime& ora, const QString& testo);

}  // namespace ciarlino::Registro
