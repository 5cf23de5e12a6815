#pragma once

#include <QString>
#include <QStringList>

namespace ciarlino {

// Equality of canonically equivalent Unicode texts (é precomposed equals e + U+0301).
bool testiEquivalenti(const QString& a, const QString& b);

// The canonical (NFC) form under which equivalent texts compare equal.
QString formaCanonica(const QString& testo);

// A list of texts as the log shows it: ["a", "b\n"], with backslash, quotes and
// control characters escaped so that one entry stays one readable line.
QString renderLista(const QStringList& testi);

}  // namespace ciarlino
