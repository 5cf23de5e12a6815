// The text a reader is shown: stray control characters dropped, line breaks unified.

#include <gtest/gtest.h>

#include "comune/testo_leggibile.h"

namespace ciarlino {
namespace {

// Rows are independent: one call per row, compared with the exact expected string. A carriage
// return followed by a line feed counts as one break and a lone carriage return as another, so
// "a\r\nb\rc" gives three lines with no empty one between them.
TEST(TestoLeggibile, controlCharacters_droppedOrTurnedIntoBreaks) {
    struct Caso {
        const char* descrizione;
        QString testo;
        QString atteso;
    };
    // The bell row's literal is cut in two because a hex escape swallows all the hex digits after
    // it: "\x07b" would be the single character 0x7b. Dropping the escape character leaves the
    // rest of its sequence, "[31m", as plain text.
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
    for (const Caso& c : casi) EXPECT_EQ(testoLeggibile(c.testo), c.atteso) << c.descrizione;
}

}  // namespace
}  // namespace ciarlino
