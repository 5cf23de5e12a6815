#pragma once

#include <QString>
#include <QTime>

namespace ciarlino::Registro {

// The optional diagnostic log: one time-stamped entry per call, appended to a file
// in the desktop's download folder. It records notification texts, so the file is
// private to the user (created with mode 0600).

// Appends one entry for `testo` (written unchanged; line feeds in it spread the
// entry over several lines) when the log is on. Never fails towards the caller: an
// entry that cannot be written (for instance with no download folder) is dropped.
// May be called from any thread; simultaneous calls never lose or mix entries.
void scrivi(const QString& testo);

// Whether entries are written: the setting "logDiagnostico", read at every call.
bool attivo();

// The log file: the download folder + "/Ciarlino-log.txt", fixed at first use.
QString percorso();

// One entry: `ora` as "HH:mm:ss.SSS", one space, `testo`, a line feed.
QString voce(const QTime& ora, const QString& testo);

}  // namespace ciarlino::Registro
