#include "intake/testi.h"

namespace ciarlino {

namespace {
// Texts made only of characters below U+0300 are already in NFC (no combining
// marks, no compositions): the common case skips the normalizer's allocation.
bool giaCanonico(const QString& t) {
    for (QChar c : t)
        if (c.unicode() >= 0x300) return false;
    return true;
}
}  // namespace

QString formaCanonica(const QString& testo) {
    return giaCanonico(testo) ? testo : testo.normalized(QString::NormalizationForm_C);
}

bool testiEquivalenti(const QString& a, const QString& b) {
    if (a == b) return true;
    if (giaCanonico(a) && giaCanonico(b)) return false;
    return formaCanonica(a) == formaCanonica(b);
}

}  // namespace ciarlino
