#pragma once

#include <QString>

namespace ciarlino {

// A notification text as a reader should see it: control characters other than line feed and
// tab are dropped (a stray byte would show as whatever symbol some font gives it), tab becomes a
// space, and the other ways of breaking a line (carriage return, CR LF, vertical tab, form feed,
// the Unicode line and paragraph separators, next line) become one line feed each. Everything
// else is kept as it is.
inline QString testoLeggibile(const QString& testo) {
    QString risultato;
    risultato.reserve(testo.size());
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = testo.at(i).unicode();
        switch (c) {
            case u'\n':
                risultato.append(u'\n');
                continue;
            case u'\t':
                risultato.append(u' ');
                continue;
            case u'\r':
                if (i + 1 < n && testo.at(i + 1) == u'\n') ++i;
                risultato.append(u'\n');
                continue;
            case u'\v':
            case u'\f':
            case 0x0085:
            case 0x2028:
            case 0x2029:
                risultato.append(u'\n');
                continue;
            default:
                break;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        risultato.append(QChar(c));
    }
    return risultato;
}

}  // namespace ciarlino
