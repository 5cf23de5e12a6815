// The voice's own rules, on the clock-driven engine: stop before each text, language, pitch.

#include <gtest/gtest.h>

#include "presentation/motore_simulato.h"
#include "presentation/voce.h"

namespace ciarlino {
namespace {

// The engine's clock stands still at 0, so speech in these tests stops because of a call and not
// because time passes.
double zero() { return 0; }

TEST(Voce, leggi_stopsThenSpeaksTheTextUnchanged) {
    auto m = std::make_unique<MotoreSimulato>(&zero, 10);
    // The raw pointer is taken before the move: afterwards m is empty, and this is the one way
    // left to read the calls the engine recorded.
    MotoreSimulato* motore = m.get();
    Voce voce(std::move(m), [] { return QStringList{"en-US", "it-IT"}; });
    EXPECT_FALSE(voce.staParlando());
    voce.leggi(QStringLiteral("  Ciao. <b>tu</b>  "));
    ASSERT_EQ(motore->chiamate().size(), 2u);
    EXPECT_EQ(motore->chiamate()[0].cosa, QStringLiteral("ferma"));
    EXPECT_EQ(motore->chiamate()[1].cosa, QStringLiteral("  Ciao. <b>tu</b>  "));
    EXPECT_DOUBLE_EQ(motore->chiamate()[1].tono, 1.25);
    EXPECT_TRUE(voce.staParlando());
    voce.ferma();
    EXPECT_FALSE(voce.staParlando());
}

TEST(Voce, emptyText_onlyStops) {
    auto m = std::make_unique<MotoreSimulato>(&zero, 10);
    MotoreSimulato* motore = m.get();
    Voce voce(std::move(m));
    voce.leggi(QStringLiteral("uno"));
    voce.leggi(QString());
    // The three calls are the stop before "uno", "uno" itself, and the stop for the empty text,
    // which is not followed by a text.
    ASSERT_EQ(motore->chiamate().size(), 3u);
    EXPECT_EQ(motore->chiamate()[2].cosa, QStringLiteral("ferma"));
    EXPECT_FALSE(voce.staParlando());
}

TEST(Voce, languages_firstPreferredThenItalian) {
    struct Caso {
        QStringList preferite;
        QStringList attese;
    };
    // Just the first preference counts, so "de-DE" is dropped; Italian is not repeated when it
    // already comes first, and "C" or an empty name leaves Italian alone.
    const Caso casi[] = {
        {{"en-US", "de-DE"}, {"en-US", "it-IT"}},
        {{}, {"it-IT"}},
        {{"it-IT", "en-US"}, {"it-IT"}},
        {{"C"}, {"it-IT"}},
        {{""}, {"it-IT"}},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(Voce::lingueDaProvare(c.preferite), c.attese)
            << c.preferite.join(',').toStdString();
    }
}

}  // namespace
}  // namespace ciarlino
