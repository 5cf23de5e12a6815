#pragma once

#include <QString>
#include <QStringList>

namespace ciarlino {

// A text from outside (a notification's, an app's name) made fit for where it goes. Each
// function's name says its policy towards control characters: dropped, turned into line breaks,
// or written as visible escapes.

// For the screen: control characters other than line feed and tab are dropped (a stray byte
// would show as whatever symbol some font gives it), tab becomes a space, and the other ways of
// breaking a line (carriage return, CR LF, vertical tab, form feed, the Unicode line and
// paragraph separators, next line) become one line feed each. Everything else is kept as it is.
inline QString testoPerLoSchermo(const QString& testo) {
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

// For a name that is stored and logged as it stands: the control characters (C0, DEL, C1)
// dropped, nothing else changed, so it never breaks a log line or is stored with escapes.
inline QString controlliTolti(const QString& nome) {
    QString pulito;
    pulito.reserve(nome.size());
    for (const QChar c : nome)
        if (c.category() != QChar::Other_Control) pulito.append(c);
    return pulito;
}

// For one line of a log: every control character (and the Unicode line and paragraph
// separators, and the bidirectional embeddings, overrides and isolates U+202A-U+202E and
// U+2066-U+2069, which would show the line reordered) written as a visible escape: \n, \r,
// \t, \x1b, \u2028, \u202e. The rest is kept.
inline QString controlliVisibili(const QString& testo) {
    QString risultato;
    risultato.reserve(testo.size());
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if (u == u'\n') {
            risultato.append(QLatin1String("\\n"));
        } else if (u == u'\r') {
            risultato.append(QLatin1String("\\r"));
        } else if (u == u'\t') {
            risultato.append(QLatin1String("\\t"));
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            risultato.append(QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0')));
        } else if (u == 0x2028 || u == 0x2029 || (u >= 0x202A && u <= 0x202E) ||
                   (u >= 0x2066 && u <= 0x2069)) {
            risultato.append(QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')));
        } else {
            risultato.append(c);
        }
    }
    return risultato;
}

// For texts quoted in a log line: ["a", "b\n"], each text in double quotes with backslash,
// quotes and the C0 controls and DEL escaped (\\, \", \', \n, \r, \t, \0, \u{1b}), so that
// one entry stays one readable line. The rest is kept.
inline QString elencoTraVirgolette(const QStringList& testi) {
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
