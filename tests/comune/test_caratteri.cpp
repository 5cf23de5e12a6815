// Counting the characters a reader sees (the scene's reading time depends on it).

#include <gtest/gtest.h>

#include "comune/caratteri.h"

namespace ciarlino {
namespace {

TEST(CaratteriVisibili, combinedCharactersCountOnce) {
    struct Caso {
        const char* descrizione;
        QString testo;
        int atteso;
    };
    // The expected numbers are neither UTF-16 units nor code points. The family is four emoji of
    // two units each plus three joiners, eleven units that count as 1. A carriage return with its
    // line feed is one character too, so "a\r\nb" gives 3 and not 4.
    const Caso casi[] = {
        {"empty", QString(), 0},
        {"ascii", QStringLiteral("Ciao!"), 5},
        {"combining acute", QStringLiteral("e\u0301"), 1},
        {"two combining marks", QStringLiteral("a\u0308\u0323b"), 2},
        {"precomposed", QStringLiteral("\u00e8"), 1},
        {"zwj family", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
         1},
        {"skin tone", QStringLiteral("\U0001F44D\U0001F3FD"), 1},
        {"flag", QStringLiteral("\U0001F1EE\U0001F1F9"), 1},
        {"astral letter", QStringLiteral("\U0001D400x"), 2},
        {"crlf", QStringLiteral("a\r\nb"), 3},
    };
    // The description names the failing row.
    for (const Caso& c : casi) EXPECT_EQ(caratteriPercepiti(c.testo), c.atteso) << c.descrizione;
}

}  // namespace
}  // namespace ciarlino
