#pragma once

#include <QString>
#include <QStringList>

namespace ciarlino {

// Equality of canonically equivalent Unicode texts (é precomposed equals e + U+0301).
bool testiEquivalenti(const QString& a, const QString& b);

// The canonical (NFC) form under which equivalent texts compare equal.
QString formaCanonica(const QString& testo);

}  // namespace ciarlino
