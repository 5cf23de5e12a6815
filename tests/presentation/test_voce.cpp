// The voice's own rules, on a test engine: stop before each text, language, pitch; the
// speech service's language codes; the shared instance.

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "finti.h"
#include "presentation/motore_speechd.h"
#include "presentation/voce.h"

// libspeechd 0.11 leaks its error text (a glib printf) when it cannot connect, inside
// spd_open2; glib has no frame pointers, so the fast unwinder stops at vasprintf.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:spd_open2\nleak:__vasprintf_internal\n";
}

namespace ciarlino {
namespace {

using test::MotoreFinto;

double zero() { return 0; }

TEST(Voce, leggi_stopsThenSpeaksTheTextUnchanged) {
    auto m = std::make_unique<MotoreFinto>(&zero, 10);
    MotoreFinto* motore = m.get();
    Voce voce(std::move(m), [] { return QStringList{"en-US", "it-IT"}; });
    EXPECT_FALSE(voce.staParlando());
    voce.leggi(QStringLiteral("  Ciao. <b>tu</b>  "));
    ASSERT_EQ(motore->chiamate.size(), 2u);
    EXPECT_EQ(motore->chiamate[0].cosa, QStringLiteral("ferma"));
    EXPECT_EQ(motore->chiamate[1].cosa, QStringLiteral("  Ciao. <b>tu</b>  "));
    EXPECT_DOUBLE_EQ(motore->chiamate[1].tono, 1.25);
    EXPECT_TRUE(voce.staParlando());
    voce.ferma();
    EXPECT_FALSE(voce.staParlando());
}

TEST(Voce, emptyText_onlyStops) {
    auto m = std::make_unique<MotoreFinto>(&zero, 10);
    MotoreFinto* motore = m.get();
    Voce voce(std::move(m));
    voce.leggi(QStringLiteral("uno"));
    voce.leggi(QString());
    ASSERT_EQ(motore->chiamate.size(), 3u);
    EXPECT_EQ(motore->chiamate[2].cosa, QStringLiteral("ferma"));
    EXPECT_FALSE(voce.staParlando());
}

TEST(Voce, languages_firstPreferredThenItalian) {
    struct Caso {
        QStringList preferite;
        QStringList attese;
    };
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

TEST(MotoreSpeechd, languageCode_fromTagToTheServiceVoices) {
    const std::vector<std::string> espeak = {"af", "en", "en-us", "en-gb", "it", "pt-br", "de"};
    struct Caso {
        QStringList lingue;
        std::string atteso;
    };
    const Caso casi[] = {
        {{"en-US", "it-IT"}, "en-us"},  // exact region
        {{"it-IT"}, "it"},              // the language without region
        {{"en-AU", "it-IT"}, "en"},     // no such region: the plain language
        {{"pt-PT", "it-IT"}, "pt-br"},  // only another region of it
        {{"xx-YY", "it-IT"}, "it"},     // no voice: Italian
        {{"en_US"}, "en-us"},           // POSIX spelling
        {{"fi-FI", "ja-JP"}, ""},       // neither: the service's default voice
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(MotoreSpeechd::codiceLingua(c.lingue, espeak), c.atteso)
            << c.lingue.join(',').toStdString();
    }
}

TEST(MotoreSpeechd, noService_neverClaimsToSpeak) {
    qputenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/ciarlino-test.sock");
    auto m = std::make_unique<MotoreSpeechd>();
    MotoreSpeechd* motore = m.get();
    Voce voce(std::move(m));
    EXPECT_FALSE(motore->attendiConnessione(std::chrono::seconds(10)));
    voce.leggi(QStringLiteral("Ciao"));
    // The text is handed to the worker, which finds no service: speaking ends at once.
    bool zitto = false;
    for (int i = 0; i < 500 && !zitto; ++i) {
        zitto = !voce.staParlando();
        if (!zitto) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(zitto);
}

TEST(Voce, condivisa_oneInstanceEvenFromManyThreads) {
    // No speech service is reachable here: the address points nowhere, so the engine gives up
    // at once and nothing is spawned.
    qputenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/ciarlino-test.sock");
    std::vector<Voce*> viste(8, nullptr);
    std::vector<std::thread> fili;
    for (int i = 0; i < 8; ++i) fili.emplace_back([&viste, i] { viste[i] = &Voce::condivisa(); });
    for (auto& f : fili) f.join();
    EXPECT_EQ(std::set<Voce*>(viste.begin(), viste.end()).size(), 1u);
    // Without a service nothing fails and it never claims to speak.
    Voce::condivisa().leggi(QStringLiteral("Ciao"));
    Voce::condivisa().ferma();
    EXPECT_FALSE(Voce::condivisa().staParlando());
}

}  // namespace
}  // namespace ciarlino
