// Texts from outside made fit for the screen (stray control characters dropped, line breaks
// unified), for a stored name (control characters dropped) and for the log (escaped).

#include <gtest/gtest.h>

#include "comune/pulizia_testo.h"

namespace ciarlino {
namespace {

TEST(TestoPerLoSchermo, controlCharacters_droppedOrTurnedIntoBreaks) {
    struct Caso {
        const char* descrizione;
        QString testo;
        QString atteso;
    };
    // The bell literal is split because a hex escape takes in each hex digit that follows, and b
    // is one. Only the escape character itself is dropped, so the rest of a colour sequence stays
    // as plain text: "[31m". A carriage return with its line feed gives one break, and a lone one
    // gives a break as well.
    const Caso casi[] = {
        {"plain", QStringLiteral("Ciao, è tardi 😀"), QStringLiteral("Ciao, è tardi 😀")},
        {"line feed kept", QStringLiteral("a\nb"), QStringLiteral("a\nb")},
        {"tab is a space", QStringLiteral("a\tb"), QStringLiteral("a b")},
        {"bell, escape and delete dropped",
         QStringLiteral("a\x07"
                        "b\x1b[31mc\x7f"),
         QStringLiteral("ab[31mc")},
        {"nul dropped", QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("x")},
        {"every C0 byte but tab and breaks", QStringLiteral("\x01\x02\x03\x04\x05\x06\x08\x0e\x1f"),
         QString()},
        {"C1 dropped", QStringLiteral("a\u0080\u009fb"), QStringLiteral("ab")},
        {"vertical tab and form feed break", QStringLiteral("a\vb\fc"), QStringLiteral("a\nb\nc")},
        {"unicode separators break", QStringLiteral("a\u2028b\u2029c\u0085d"),
         QStringLiteral("a\nb\nc\nd")},
        {"crlf is one break", QStringLiteral("a\r\nb\rc"), QStringLiteral("a\nb\nc")},
        {"combining marks kept", QStringLiteral("e\u0301\u0302"), QStringLiteral("e\u0301\u0302")},
        {"format characters kept", QStringLiteral("a\u200db"), QStringLiteral("a\u200db")},
    };
    for (const Caso& c : casi) EXPECT_EQ(testoPerLoSchermo(c.testo), c.atteso) << c.descrizione;
}

// Unlike the text for the screen, tabs and line breaks vanish here without a replacement:
// "Po\nsta\t\r" becomes "Posta".
TEST(ControlliTolti, controlCharacters_droppedAndTheRestKept) {
    struct Caso {
        QString testo;
        QString atteso;
    };
    // The NUL is built from a QChar because a plain C string would end at it.
    const Caso casi[] = {
        {"Posta", "Posta"},
        {"Po\nsta\t\r", "Posta"},
        {QString(QChar(0)) + "\x1b[31mX\x7f", "[31mX"},
        {QStringLiteral("a\u0080\u009fb"), "ab"},
        // Separators and format characters are not controls: kept.
        {QStringLiteral("a\u2028b\u200dc\u202e"), QStringLiteral("a\u2028b\u200dc\u202e")},
    };
    // These cases have no description, so the expected text identifies the failing row.
    for (const Caso& c : casi) EXPECT_EQ(controlliTolti(c.testo), c.atteso) << qPrintable(c.atteso);
}

TEST(ControlliVisibili, controlCharacters_areWrittenAsVisibleEscapes) {
    struct Caso {
        QString testo;
        QString atteso;
    };
    // Line feed, carriage return and tab get their short escapes, other controls two hex digits,
    // separators and bidirectional marks four. U+202F, U+2065 and U+206A lie just outside the
    // escaped ranges and stay as they are, which pins the limits. A backslash already in the text
    // is not doubled, so a typed \n looks the same as an escaped line feed.
    const Caso casi[] = {
        {"App\n12:00:00.000 Ciarlino avviata, accessibilita=false",
         "App\\n12:00:00.000 Ciarlino avviata, accessibilita=false"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"\x1b[31mrosso\x1b[0m", "\\x1b[31mrosso\\x1b[0m"},
        {QString(QChar(0)) + "\x01\x7f", "\\x00\\x01\\x7f"},
        {QStringLiteral("a\u0085b\u2028c\u2029d"), "a\\x85b\\u2028c\\u2029d"},
        // Bidirectional embeddings, overrides and isolates would reorder the line as shown.
        {QStringLiteral("a\u202Eb\u202Ac\u2066d\u2069e"), "a\\u202eb\\u202ac\\u2066d\\u2069e"},
        {QStringLiteral("\u2029\u202A\u202B\u202C\u202D\u202E\u202F"),
         "\\u2029\\u202a\\u202b\\u202c\\u202d\\u202e\u202F"},
        {QStringLiteral("\u2065\u2066\u2067\u2068\u2069\u206A"),
         "\u2065\\u2066\\u2067\\u2068\\u2069\u206A"},
        {QStringLiteral("già \\n è \U0001F600"), QStringLiteral("già \\n è \U0001F600")},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(controlliVisibili(c.testo), c.atteso) << qPrintable(c.atteso);
}

// This quoting follows other rules than the escapes for the log: backslashes are doubled and both
// kinds of quotes are escaped.
TEST(ElencoTraVirgolette, eachTextQuotedWithItsControlsAndQuotesEscaped) {
    struct Caso {
        QStringList testi;
        QString atteso;
    };
    const Caso casi[] = {
        {{}, "[]"},
        {{""}, "[\"\"]"},
        {{"a", "b"}, "[\"a\", \"b\"]"},
        {{"x\\y \"q\" 'p'"}, "[\"x\\\\y \\\"q\\\" \\'p\\'\"]"},
        {{"a\nb\rc\td"}, "[\"a\\nb\\rc\\td\"]"},
        {{QString(QChar(0)) + "\x1b\x7f"}, "[\"\\0\\u{1b}\\u{7f}\"]"},
        // C1 controls and the Unicode separators are kept as they are.
        {{QStringLiteral("\u0085\u2028è")}, QStringLiteral("[\"\u0085\u2028è\"]")},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(elencoTraVirgolette(c.testi), c.atteso) << qPrintable(c.atteso);
}

}  // namespace
}  // namespace ciarlino
