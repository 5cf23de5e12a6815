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

QString renderLista(const QStringList& testi) {
    static const char* const cifre = "0123456789abcdef";
    QString r;
    r += u'[';
    for (qsizetype i = 0; i < testi.size(); ++i) {
        if (i > 0) r += u", ";
        r += u'"';
        for (QChar c : testi[i]) {
            const char16_t u = c.unicode();
            switch (u) {
                case u'\\':
                    r += u"\\\\";
                    break;
                case u'"':
                    r += u"\\\"";
                    break;
                case u'\'':
                    r += u"\\'";
                    break;
                case u'\n':
                    r += u"\\n";
                    break;
                case u'\r':
                    r += u"\\r";
                    break;
                case u'\t':
                    r += u"\\t";
                    break;
                case 0:
                    r += u"\\0";
                    break;
                default:
                    if (u < 0x20 || u == 0x7f) {
                        r += u"\\u{";
                        r += QChar(cifre[u >> 4]);
                        r += QChar(cifre[u & 0xf]);
                        r += u'}';
                    } else {
                        r += c;
                    }
            }
        }
        r += u'"';
    }
    r += u']';
    return r;
}

}  // namespace ciarlino
