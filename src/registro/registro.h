#pragma once

#include <QString>
#include <QTime>

struct stat;

namespace ciarlino::Registro {

// The optional diagnostic log: one time-stamped entry per call, appended to a file
// in the desktop's download folder. It records notification texts, so the file is
// private to the user (created with mode 0600).

// The file is only ever written when it is a regular file of this user's, with no
// other name (one link), opened without following a link, and of mode 0600 (a file of
// ours with a wider mode is made 0600 first); anything else
// found at its path (a link, another user's file, a hard link to another file, a pipe)
// turns the log off for the rest of the run, and the developer log says why, once.
//
// Appends one entry for `testo` when the log is on. Whatever the text holds, an
// entry is exactly one line: its control characters are written as visible escapes. Never fails
// towards the caller: an entry that cannot be written (for instance with no download folder) is
// dropped. May be called from any thread; simultaneous calls never lose or mix entries.
void scrivi(const QString& testo);

// Whether entries are written: the setting "logDiagnostico", read at every call.
bool attivo();

// The log file: the download folder + "/Ciarlino-log.txt", fixed at first use.
QString percorso();

// Why the file described by `st` (from lstat or fstat) is not one the program may
// write its diagnostics into or replace; empty when it is: a regular file owned by
// this user, with one link.
QString fileNonNostro(const struct stat& st);

// Forgets that the log was turned off for this run (tests).
void ricomincia();

// One entry: `ora` as "HH:mm:ss.SSS", one space, `testo` with its control characters
// written as visible escapes (`controlliVisibili`), a line feed.
QString voce(const QTime& ora, const QString& testo);

}  // namespace ciarlino::Registro
