// The scene's timed sequence in virtual time, its layout and what it draws.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "presentation/dino_scene.h"
#include "presentation/motore_simulato.h"
#include "comune/pianificatore.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

// Origin of the virtual clock. Steps and cases are written in seconds since the start, so a time
// passed to the scene or the scheduler needs this added: 3 s into the scene is 1003.0.
constexpr double inizio = 1000.0;
// Serves as a voice that does not stop speaking, as no time limit for `recita`, and, negated, as a
// time before any other.
constexpr double infinito = std::numeric_limits<double>::infinity();

struct Passo {
    double t;  // seconds since the start
    std::string cosa;
};

// Lets gtest print a whole list of steps when a comparison fails. It is found by
// argument-dependent lookup, so it has to live in the namespace of Passo.
std::ostream& operator<<(std::ostream& os, const Passo& p) { return os << p.cosa << "@" << p.t; }

// These strings are also the step names used in the expected lists, so a changed spelling here
// must be changed in `attesiSenzaVoce`, `attesiConVoce` and `cambiAttesi` too.
const char* nome(Fase f) {
    switch (f) {
        case Fase::fuori:
            return "fuori";
        case Fase::entra:
            return "entra";
        case Fase::guarda:
            return "guarda";
        case Fase::parla:
            return "parla";
        case Fase::esce:
            return "esce";
    }
    // Reached for a value outside the cases above. The switch has no default, so a compiler can
    // warn when a phase is added without a name.
    return "?";
}

// One scene in virtual time with a voice that speaks `durataVoce` seconds after each text.
struct Banco {
    // Members are destroyed in reverse order: the scene goes first, then the voice and last the
    // clock. The scene holds pointers to both, so this order must stay.
    PianificatoreVirtuale tempo{inizio};
    // Not owned: the engine belongs to `voce`, and this pointer is good for as long as `voce`
    // lives.
    MotoreSimulato* motore = nullptr;
    std::unique_ptr<Voce> voce;
    std::unique_ptr<DinoScene> scena;
    // Filled from two places, the `nota` lambda in `recita` and the scene's end callback, in the
    // order in which things happen.
    std::vector<Passo> passi;
    // Counts calls of the end callback rather than just noting that it came, so a second call
    // shows up.
    int fini = 0;

    // Builds the scene without starting it. A test then either calls `recita` for the full list of
    // steps or calls `avvia` and moves `tempo` by itself.
    Banco(const QString& titolo, const QString& testo, bool leggiAVoce, double durataVoce = 0,
          bool grafica3D = false, const QString& personaggio = QStringLiteral("dino")) {
        auto m = std::make_unique<MotoreSimulato>(tempo.orologio(), durataVoce);
        // Taken before the move below, which leaves `m` empty.
        motore = m.get();
        voce = std::make_unique<Voce>(std::move(m), [] { return QStringList{"it-IT"}; });
        AmbienteScena ambiente;
        // The waits and the clock come from the same virtual time, so the moment a step runs and
        // the time the scene reads agree exactly.
        ambiente.pianificatore = &tempo;
        ambiente.orologio = tempo.orologio();
        ambiente.voce = voce.get();
        // The end callback captures `this` and the scene keeps the address of `tempo`, so a Banco
        // must stay where it was built.
        scena = std::make_unique<DinoScene>(
            titolo, testo, personaggio, grafica3D, leggiAVoce,
            [this] {
                ++fini;
                passi.push_back({ora(), "alFine"});
            },
            ambiente);
    }

    double ora() const { return tempo.adesso() - inizio; }

    // Runs the sequence to its end (or to `fino`), noting every change of state.
    void recita(double fino = infinito) {
        // The state is taken before `avvia`, so what the start itself changes is noted as well:
        // that is how "entra" gets into the list at 0.
        Fase fase = scena->fase();
        bool bocca = scena->boccaAperta();
        bool fumetto = scena->fumettoVisibile();
        std::size_t chiamate = 0;
        // Compares the scene with the last state noted and adds what differs. Changes found after
        // the same step are listed as phase, bubble, mouth, voice calls, and the expected lists
        // must keep that order: at 1.45 "parla" comes before "apre", at 1.65 "fumetto" before
        // "ferma". A change undone within one step would not be seen.
        auto nota = [&] {
            // The assignment inside the call updates the remembered phase and names it at once.
            if (scena->fase() != fase) passi.push_back({ora(), nome(fase = scena->fase())});
            if (scena->fumettoVisibile() != fumetto) {
                fumetto = scena->fumettoVisibile();
                passi.push_back({ora(), fumetto ? "fumetto" : "via fumetto"});
            }
            if (scena->boccaAperta() != bocca) {
                bocca = scena->boccaAperta();
                passi.push_back({ora(), bocca ? "apre" : "chiude"});
            }
            // The engine's record can grow by more than one call in a step, so all new entries are
            // taken. Their time is the engine's own absolute one, hence the subtraction. An entry
            // that is not "ferma" holds the text read and is noted as "leggi".
            for (; chiamate < motore->chiamate().size(); ++chiamate) {
                const auto& c = motore->chiamate()[chiamate];
                passi.push_back({c.t - inizio, c.cosa == "ferma" ? "ferma" : "leggi"});
            }
        };
        scena->avvia();
        nota();
        // The limit is tested before a step, so the last step run may land after `fino`. After the
        // end callback has fired nothing more is noted, which keeps "alFine" the last entry; tests
        // rely on that when they read `passi.back()`.
        while (tempo.inAttesa() > 0 && ora() < fino) {
            tempo.eseguiProssimo();
            // alFine is noted by its own callback; the rest after each step.
            if (fini == 0) nota();
        }
    }
};

// The expected steps; every moment is the nominal one (execution takes no time).
std::vector<Passo> attesiSenzaVoce(double R) {
    // R is the reading time in seconds. The walk in, the look, the talking and the leaving take
    // fixed time and R is added once, so the whole lasts 3.73 + R: with R = 2.5 it ends at 6.23.
    std::vector<Passo> p = {
        {0, "entra"}, {1.00, "guarda"}, {1.45, "parla"}, {1.45, "apre"}, {1.65, "fumetto"}};
    // Four mouth cycles of 0.22 s, closed for 0.10 and open for 0.12. The last one (i = 3) closes
    // at 2.31 and opens at 2.41, and the mouth then shuts for good at 2.53.
    for (int i = 0; i < 4; ++i) {
        p.push_back({1.65 + 0.22 * i, "chiude"});
        p.push_back({1.75 + 0.22 * i, "apre"});
    }
    p.push_back({2.53, "chiude"});
    // The reading time runs from the last closing of the mouth, not from the bubble's appearance.
    // The bubble then has 0.25 s to go away and the figure 0.95 s to walk out.
    p.push_back({2.53 + R, "via fumetto"});
    p.push_back({2.78 + R, "esce"});
    p.push_back({3.73 + R, "alFine"});
    return p;
}

// k is the number of mouth cycles made while the voice is found speaking. The first check comes
// 0.4 s after the text is handed over at 1.65, the others every 0.24 s. With k = 3 the mouth shuts
// at 2.77 and the scene ends at 4.97.
std::vector<Passo> attesiConVoce(int k) {
    std::vector<Passo> p = {{0, "entra"},      {1.00, "guarda"}, {1.45, "parla"}, {1.45, "apre"},
                            {1.65, "fumetto"}, {1.65, "ferma"},  {1.65, "leggi"}};
    for (int i = 0; i < k; ++i) {
        p.push_back({2.05 + 0.24 * i, "chiude"});
        p.push_back({2.15 + 0.24 * i, "apre"});
    }
    p.push_back({2.05 + 0.24 * k, "chiude"});
    // With a voice the bubble stays one more second after the mouth shuts, whatever the length of
    // the text; the reading time does not appear in this list.
    p.push_back({3.05 + 0.24 * k, "via fumetto"});
    p.push_back({3.30 + 0.24 * k, "esce"});
    p.push_back({4.25 + 0.24 * k, "alFine"});
    return p;
}

void confronta(const std::vector<Passo>& visti, const std::vector<Passo>& attesi) {
    // Guards the indexing below. A fatal assertion leaves just this function, so the calling test
    // carries on with its own checks.
    ASSERT_EQ(visti.size(), attesi.size()) << ::testing::PrintToString(visti);
    for (std::size_t i = 0; i < attesi.size(); ++i) {
        EXPECT_EQ(visti[i].cosa, attesi[i].cosa) << "step " << i;
        // The moments are sums of many decimal waits, so they are compared with a tolerance of a
        // microsecond instead of exactly.
        EXPECT_NEAR(visti[i].t, attesi[i].t, 1e-6) << "step " << i << " " << attesi[i].cosa;
    }
}

QString lettere(int n) { return QString(n, QLatin1Char('a')); }

// ---- timeline ----

struct CasoTesto {
    const char* nome;
    int caratteri;
    // Expected reading time in seconds; `durata` is the whole scene, which is this plus 3.73.
    double lettura;
    double durata;
};

class SequenzaSenzaVoce : public ::testing::TestWithParam<CasoTesto> {};

TEST_P(SequenzaSenzaVoce, everyStep_atItsNominalMoment) {
    const CasoTesto c = GetParam();
    // The title is longer than some of the bodies on purpose: if it counted, the reading time
    // checked next would come out too long.
    Banco banco(QStringLiteral("Un titolo lungo che non conta nulla"), lettere(c.caratteri), false);
    EXPECT_NEAR(banco.scena->tempoDiLettura(), c.lettura, 1e-9);
    banco.recita();
    confronta(banco.passi, attesiSenzaVoce(c.lettura));
    EXPECT_NEAR(banco.passi.back().t, c.durata, 1e-6);
    EXPECT_EQ(banco.fini, 1);
    // With reading aloud off the engine gets no call at all, not even the "ferma" that comes
    // before a text.
    EXPECT_TRUE(banco.motore->chiamate().empty());
}

// The reading time is 2.5 s plus 0.055 s a character, at most 9 s. 20 characters give 2.5 + 1.1 =
// 3.6; 118 give 8.99, just under the limit; 119 would give 9.045 and are cut to 9.0, as are 500.
INSTANTIATE_TEST_SUITE_P(Caratteri, SequenzaSenzaVoce,
                         ::testing::Values(CasoTesto{"chars0", 0, 2.5, 6.23},
                                           CasoTesto{"chars20", 20, 3.6, 7.33},
                                           CasoTesto{"chars118", 118, 8.99, 12.72},
                                           CasoTesto{"chars119", 119, 9.0, 12.73},
                                           CasoTesto{"chars500", 500, 9.0, 12.73}),
                         ciarlino::test::NomeDelCaso{});

TEST(Sequenza, titleLength_neverChangesTimingWithoutVoice) {
    Banco corto(QString(), lettere(20), false);
    Banco lungo(lettere(300), lettere(20), false);
    corto.recita();
    lungo.recita();
    EXPECT_NEAR(corto.passi.back().t, lungo.passi.back().t, 1e-9);
}

TEST(Sequenza, readingTime_countsWhatTheReaderSees) {
    // 20 visible characters made of 20 combined letters and ZWJ family emoji.
    QString testo;
    // Two code points, a letter and a combining accent, shown as one character.
    for (int i = 0; i < 10; ++i) testo += QStringLiteral("e\u0301");
    for (int i = 0; i < 10; ++i)
        testo += QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
    Banco banco(QStringLiteral("t"), testo, false);
    // Counting UTF-16 units would go wrong here: ten accented letters make 20 and ten families of
    // 8 units make 80, so 100 units would give 2.5 + 5.5 = 8.0 s instead of 3.6.
    EXPECT_NEAR(banco.scena->tempoDiLettura(), 3.6, 1e-9);
}

struct CasoVoce {
    const char* nome;
    double durata;  // how long the voice speaks
    // Cycles expected before the scene finds the voice silent or gives it up; it is the k of
    // `attesiConVoce`.
    int cicli;
};

class SequenzaConVoce : public ::testing::TestWithParam<CasoVoce> {};

TEST_P(SequenzaConVoce, mouthCycles_whileTheVoiceSpeaks) {
    const CasoVoce c = GetParam();
    Banco banco(QStringLiteral("Mamma"), QStringLiteral("A che ora torni?"), true, c.durata);
    banco.recita();
    // The two voice entries at 1.65 are part of this list, so the order of stopping and reading is
    // checked together with the mouth.
    confronta(banco.passi, attesiConVoce(c.cicli));
    EXPECT_EQ(banco.scena->cicliVoce(), c.cicli);
    EXPECT_EQ(banco.fini, 1);
    // The text read is the title, ". " and the body; the scene never stops the voice itself
    // (the "ferma" seen is the voice's own step before a new text).
    ASSERT_EQ(banco.motore->chiamate().size(), 2u);
    EXPECT_EQ(banco.motore->chiamate()[1].cosa, QStringLiteral("Mamma. A che ora torni?"));
}

INSTANTIATE_TEST_SUITE_P(
    Voci, SequenzaConVoce,
    ::testing::Values(CasoVoce{"silent", 0, 0},       // ends 4.25 s after the start
                      CasoVoce{"oneSecond", 1.0, 3},  // speaking at 2.05, 2.29, 2.53; not 2.77
                      // Given up 3 s past the 3.38 s reading time: 2.05 + 0.24 × 25 − 1.65 > 6.38.
                      CasoVoce{"forever", infinito, 25}),
    ciarlino::test::NomeDelCaso{});

TEST(Sequenza, voiceForever_sceneLeavesPastTheReadingTimeAndVoiceGoesOn) {
    Banco banco(QStringLiteral("t"), QStringLiteral("x"), true, infinito);
    banco.recita();
    // Reading time 2.555 s: talking ends at the first check past 5.555 s, the 22nd cycle.
    EXPECT_NEAR(banco.passi.back().t, 4.25 + 0.24 * 22, 1e-6);
    // The scene has ended and let go of its waits, yet the voice speaks on: leaving must not cut
    // off what is being read.
    EXPECT_TRUE(banco.voce->staParlando());
}

// An engine whose text never reaches the service: it keeps saying it speaks.
class MotoreCheNonRisponde final : public MotoreVoce {
public:
    void ferma() override {}
    void parla(const QString&, const QStringList&, double) override {}
    bool staParlando() const override { return true; }
    // This is what sets it apart from a long text: `staParlando` alone would keep the scene
    // waiting as for a voice that speaks forever.
    bool haIniziato() const override { return false; }
};

TEST(Sequenza, voiceThatNeverStarts_sceneGoesOnAsWithoutVoiceAndSaysSoOnce) {
    PianificatoreVirtuale tempo{inizio};
    // Shared by both rounds, as `tempo` and `righe` are, while the scene is built anew in each.
    Voce voce(std::make_unique<MotoreCheNonRisponde>(), [] { return QStringList{"it-IT"}; });
    QStringList righe;
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        // The second round starts where the first left the clock, so the length of a scene is
        // measured from here and not from `inizio`.
        const double partenza = tempo.adesso();
        double fine = 0;
        AmbienteScena ambiente;
        ambiente.pianificatore = &tempo;
        ambiente.orologio = tempo.orologio();
        ambiente.voce = &voce;
        ambiente.registro = [&righe](const QString& riga) { righe << riga; };
        // The end callback writes to `fine` and reads `partenza`, both declared earlier in the
        // round, so they outlive the scene.
        DinoScene scena(
            QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("dino"), false, true,
            [&] { fine = tempo.adesso() - partenza; }, ambiente);
        scena.avvia();
        while (tempo.inAttesa() > 0) tempo.eseguiProssimo();
        // Five voice cycles (to 1.6 s after the text, past 1.5 s), then the scene without
        // voice from there: four mouth cycles, the reading time, hiding and leaving.
        const double R = scena.tempoDiLettura();
        // The voice is given up at 2.05 + 1.2 = 3.25 s, and 1.2 more at the end is 0.25 for the
        // bubble and 0.95 for the walk. For the one-letter text R is 2.555, which makes 3.25 +
        // 0.88 + 2.555 + 1.2 = 7.885 s.
        EXPECT_NEAR(fine, 2.05 + 0.24 * 5 + 0.88 + R + 1.2, 1e-6);
        EXPECT_EQ(scena.cicliVoce(), 5);
    }
    // One line for two scenes: the second scene is a new object, so what keeps it quiet has to be
    // remembered outside the scene. The assertion is fatal because the next line reads the first
    // entry.
    ASSERT_EQ(righe.size(), 1);
    EXPECT_EQ(righe[0],
              QStringLiteral("voce: nessuna risposta in tempo, la scena prosegue senza voce"));
}

// Empty title and body do not skip the voice: the separator alone is still handed over, after the
// usual "ferma".
TEST(Sequenza, emptyTexts_readWithTheSeparator) {
    Banco banco(QString(), QString(), true, 0.5);
    banco.recita();
    ASSERT_EQ(banco.motore->chiamate().size(), 2u);
    EXPECT_EQ(banco.motore->chiamate()[1].cosa, QStringLiteral(". "));
}

TEST(Sequenza, afterTheEnd_offScreenMouthClosedBubbleGone) {
    Banco banco(QStringLiteral("t"), QStringLiteral("x"), false);
    banco.recita();
    const double t = banco.tempo.adesso();
    // There is no phase for "ended": the scene stays in `esce`, and `finita` is what tells a
    // finished scene from one still walking out.
    EXPECT_EQ(banco.scena->fase(), Fase::esce);
    // The progress is back at 0, the value that puts the figure off screen, at the very moment of
    // the last step.
    EXPECT_DOUBLE_EQ(banco.scena->avanzamento(t), 0);
    EXPECT_FALSE(banco.scena->boccaAperta());
    EXPECT_FALSE(banco.scena->fumettoVisibile());
    EXPECT_TRUE(banco.scena->finita());
    EXPECT_EQ(banco.tempo.inAttesa(), 0u);
    EXPECT_EQ(banco.passi.back().cosa, "alFine");
}

TEST(Sequenza, secondStart_doesNotRestart) {
    Banco banco(QStringLiteral("t"), QStringLiteral("x"), false);
    banco.scena->avvia();
    // 1.2 s lies in the look, which lasts from 1.00 to 1.45. A restart by the second `avvia` would
    // put the phase back to `entra`.
    banco.tempo.avanzaFinoA(inizio + 1.2);
    banco.scena->avvia();
    EXPECT_EQ(banco.scena->fase(), Fase::guarda);
    banco.tempo.eseguiTutto();
    // A second chain of waits started beside the first would call the end callback twice.
    EXPECT_EQ(banco.fini, 1);
}

TEST(Sequenza, constructing_startsNothing) {
    // Reading aloud is on, so the empty list of calls below also shows that building the scene
    // leaves the voice alone.
    Banco banco(QStringLiteral("t"), QStringLiteral("x"), true, 1);
    EXPECT_EQ(banco.tempo.inAttesa(), 0u);
    EXPECT_EQ(banco.scena->fase(), Fase::fuori);
    EXPECT_TRUE(banco.motore->chiamate().empty());
}

// ---- a scene discarded before its end ----

struct CasoScarto {
    const char* nome;
    // The text is handed over at 1.65 s, so 0.5 and 1.6 fall before it. With an endless voice and
    // a one-letter text the figure leaves at 8.58 and the scene ends at 9.53, so 9.0 falls in the
    // walk out.
    double quando;  // seconds after the start
    bool giaLetto;  // the text was already handed to the voice
};

class ScenaScartata : public ::testing::TestWithParam<CasoScarto> {};

TEST_P(ScenaScartata, stopsWhereItIs) {
    const CasoScarto c = GetParam();
    Banco banco(QStringLiteral("t"), QStringLiteral("x"), true, infinito);
    banco.scena->avvia();
    banco.tempo.avanzaFinoA(inizio + c.quando);
    const std::size_t chiamate = banco.motore->chiamate().size();
    // Two calls for one text: the voice's "ferma" and then the text itself.
    EXPECT_EQ(chiamate, c.giaLetto ? 2u : 0u);
    banco.scena.reset();
    // No timer left, nothing more read aloud, no alFine, even when time runs on.
    EXPECT_EQ(banco.tempo.inAttesa(), 0u);
    // Well past the 9.53 s at which the scene would have ended, so a wait that survived it would
    // have run by now.
    banco.tempo.avanzaFinoA(inizio + 60);
    EXPECT_EQ(banco.motore->chiamate().size(), chiamate);
    EXPECT_EQ(banco.fini, 0);
}

INSTANTIATE_TEST_SUITE_P(Momenti, ScenaScartata,
                         ::testing::Values(CasoScarto{"walkingIn", 0.5, false},
                                           CasoScarto{"beforeReading", 1.6, false},
                                           CasoScarto{"whileTalking", 5.0, true},
                                           CasoScarto{"walkingOut", 9.0, true}),
                         ciarlino::test::NomeDelCaso{});

TEST(Sequenza, realTimers_discardedSceneLeavesNoTimer) {
    // With the event loop's own timers: destroying the scene cancels its pending wait.
    int fini = 0;
    auto m = std::make_unique<MotoreSimulato>(orologioDiSistema(), 0);
    Voce voce(std::move(m));
    // No scheduler and no clock are set here, which makes the scene use the system's own. Just the
    // voice is passed in.
    AmbienteScena ambiente;
    ambiente.voce = &voce;
    auto scena = std::make_unique<DinoScene>(
        QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("dino"), false, false,
        [&fini] { ++fini; }, ambiente);
    scena->avvia();
    // `avvia` enters the first phase at once, without waiting for the event loop, so there is
    // already a pending wait to cancel.
    EXPECT_EQ(scena->fase(), Fase::entra);
    scena.reset();
    EXPECT_EQ(fini, 0);
}

TEST(Sequenza, realTimers_wholeSceneRunsToItsEndOnce) {
    // The shortest scene (reading aloud on, a voice that never speaks: 4.25 s) on the event
    // loop's own timers: every step books the next from inside the last one.
    auto m = std::make_unique<MotoreSimulato>(orologioDiSistema(), 0);
    Voce voce(std::move(m));
    AmbienteScena ambiente;
    ambiente.voce = &voce;
    QEventLoop ciclo;
    int fini = 0;
    std::vector<Fase> fasi;
    // Hides the constant of the same name: this scene runs on the system clock, so its start has
    // to be read from it.
    const double inizio = adessoDiSistema();
    double fine = 0;
    // The type is written out because the callback names `scena` inside its own initialiser, which
    // `auto` would not allow. The callback runs later, when the pointer has its value.
    std::unique_ptr<DinoScene> scena = std::make_unique<DinoScene>(
        QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("dino"), false, true,
        [&] {
            ++fini;
            fine = adessoDiSistema();
            // After this the scene's members are gone, so the scene must not touch them once its
            // end callback has been called.
            scena.reset();  // as the overlay does: the scene goes inside its own last step
            ciclo.quit();
        },
        ambiente);
    QTimer sonda;
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        // The pointer is tested because the scene is destroyed in its last step while the probe
        // may still fire. A phase is added when it differs from the last one, so the many samples
        // of one phase leave a single entry.
        if (scena && (fasi.empty() || fasi.back() != scena->fase())) fasi.push_back(scena->fase());
    });
    // Sampling every 5 ms is far finer than the shortest phase, the 0.45 s look. The probe fires
    // once the loop runs, by which time `avvia` has left `fuori`, so the list starts at `entra`.
    sonda.start(5);
    scena->avvia();
    // A way out if the scene gets stuck: the loop ends after 15 s and the count of ends fails
    // instead of the test hanging.
    QTimer::singleShot(15000, &ciclo, &QEventLoop::quit);
    ciclo.exec();
    EXPECT_EQ(fini, 1);
    EXPECT_EQ(fasi, (std::vector<Fase>{Fase::entra, Fase::guarda, Fase::parla, Fase::esce}));
    // Just a lower bound: real timers add a delay that depends on how busy the machine is.
    EXPECT_GE(fine - inizio, 4.25);
}

// ---- flags and layout ----

TEST(Sequenza, flagsFollowThePhase) {
    struct Caso {
        Fase fase;
        bool camminando, guarda, uscita;
    };
    for (const Caso c :
         {Caso{Fase::fuori, false, false, false}, Caso{Fase::entra, true, false, false},
          Caso{Fase::guarda, false, true, false}, Caso{Fase::parla, false, true, false},
          Caso{Fase::esce, true, false, true}}) {
        const FlagFigura f = flagPerFase(c.fase);
        EXPECT_EQ(f.camminando, c.camminando) << nome(c.fase);
        EXPECT_EQ(f.guarda, c.guarda) << nome(c.fase);
        EXPECT_EQ(f.uscita, c.uscita) << nome(c.fase);
    }
}

struct CasoDisposizione {
    const char* nome;
    bool grafica3D;
    double W;
    // The box keeps 16 points from the right edge: 800 − 126 − 16 = 658 for the flat figure, 800 −
    // 165 − 16 = 619 in 3D.
    QRectF scatola;
    // Top left corner of the bubble's card, 300 points wide and to the left of the box. It leaves
    // a gap of 12 points before the flat box (346 + 300 = 646, box at 658) and of 8 in 3D (611,
    // box at 619).
    QPointF fumetto;
};

class Disposizione : public ::testing::TestWithParam<CasoDisposizione> {};

TEST_P(Disposizione, atRest_boxAndBubbleFromTheWidth) {
    const CasoDisposizione c = GetParam();
    Banco banco(QStringLiteral("t"), QStringLiteral("x"), false, 0, c.grafica3D);
    banco.scena->avvia();
    // At 3.0 s the figure has stopped and the bubble is out; for this text it hides at 2.53 +
    // 2.555 = 5.085 s.
    banco.tempo.avanzaFinoA(inizio + 3.0);
    const auto d = banco.scena->disposizione(c.W, banco.tempo.adesso());
    EXPECT_NEAR(d.scatola.x(), c.scatola.x(), 1e-9);
    EXPECT_NEAR(d.scatola.y(), c.scatola.y(), 1e-9);
    EXPECT_NEAR(d.scatola.width(), c.scatola.width(), 1e-9);
    EXPECT_NEAR(d.scatola.height(), c.scatola.height(), 1e-9);
    EXPECT_EQ(d.fumetto.topLeft(), c.fumetto);
    EXPECT_EQ(d.fumetto.width(), 300);
    // The anchor lies on the card's right edge, the side towards the figure, at 40% of the card's
    // height. The height is asked of the bubble because it is not fixed by the case.
    EXPECT_NEAR(d.ancora.x(), c.fumetto.x() + 300, 1e-9);
    EXPECT_NEAR(d.ancora.y(), c.fumetto.y() + 0.4 * banco.scena->fumetto().altezza(), 1e-9);
    EXPECT_FALSE(d.specchiata);
}

INSTANTIATE_TEST_SUITE_P(
    Larghezze, Disposizione,
    ::testing::Values(CasoDisposizione{"flat800", false, 800, {658, 10, 126, 105}, {346, 14}},
                      CasoDisposizione{"flat1280", false, 1280, {1138, 10, 126, 105}, {826, 14}},
                      CasoDisposizione{"threeD800", true, 800, {619, 10, 165, 112.2}, {311, 18}},
                      CasoDisposizione{
                          "threeD1280", true, 1280, {1099, 10, 165, 112.2}, {791, 18}}),
    ciarlino::test::NomeDelCaso{});

TEST(Sequenza, walking_straightLineFromTheRightEdge) {
    Banco banco(QStringLiteral("t"), QStringLiteral("x"), false);
    const double W = 1000;
    // Before the start the box begins 20 points beyond the right edge, so no part of it is in
    // view.
    EXPECT_EQ(banco.scena->disposizione(W, inizio).scatola.x(), W + 20);
    banco.scena->avvia();
    // Linear, 0.95 s: half way at 0.475 s, at rest from 0.95 s.
    EXPECT_NEAR(banco.scena->disposizione(W, inizio + 0.475).scatola.x(), (W + 20 + W - 142) / 2,
                1e-6);
    // The virtual time is not advanced in this test: within a phase the layout follows from the
    // time passed in. The height stays at 10 in mid walk, so the figure moves sideways without
    // bobbing its box.
    EXPECT_NEAR(banco.scena->disposizione(W, inizio + 0.5).scatola.y(), 10, 1e-12);
    EXPECT_NEAR(banco.scena->disposizione(W, inizio + 0.95).scatola.x(), W - 142, 1e-9);
}

TEST(Sequenza, flatFigure_mirroredOnlyWhileLeaving) {
    Banco piatta(QStringLiteral("t"), QStringLiteral("x"), false, 0, false,
                 QStringLiteral("gatto"));
    Banco tred(QStringLiteral("t"), QStringLiteral("x"), false, 0, true, QStringLiteral("gatto"));
    for (Banco* b : {&piatta, &tred}) {
        b->scena->avvia();
        bool specchiataPrima = false;
        while (b->scena->fase() != Fase::esce) {
            specchiataPrima |= b->scena->disposizione(800, b->tempo.adesso()).specchiata;
            // Checked so that the loop stops with a failure, instead of spinning, if the scheduler
            // has no step left before `esce`.
            ASSERT_TRUE(b->tempo.eseguiProssimo());
        }
        EXPECT_FALSE(specchiataPrima);
        const auto d = b->scena->disposizione(800, b->tempo.adesso());
        // In 3D the layout leaves the turning to the figure, which is told through `uscita`.
        // Mirroring here as well would turn it twice.
        EXPECT_EQ(d.specchiata, !b->scena->grafica3D());
        EXPECT_EQ(b->scena->flag().uscita, true);
    }
}

TEST(Sequenza, bubble_springsInAndShrinksAboutItsRightSide) {
    Banco banco(QStringLiteral("t"), QStringLiteral("x"), false);
    banco.scena->avvia();
    auto d = [&](double t) { return banco.scena->disposizione(800, inizio + t); };
    banco.tempo.avanzaFinoA(inizio + 1.6);
    // The bubble appears at 1.65, so at 1.6 it is still at its resting values, small and fully
    // transparent.
    EXPECT_DOUBLE_EQ(d(1.6).scalaFumetto, 0.05);
    EXPECT_DOUBLE_EQ(d(1.6).opacitaFumetto, 0);
    banco.tempo.avanzaFinoA(inizio + 1.65);
    double massimo = 0;
    // Samples the spring every 5 ms without moving the scheduler. That works because the bubble's
    // next change of state comes at 5.085 s, well after the times asked for here.
    for (double t = 1.65; t < 2.5; t += 0.005) massimo = std::max(massimo, d(t).scalaFumetto);
    EXPECT_GT(massimo, 1.0);  // a slight overshoot
    EXPECT_LT(massimo, 1.15);
    EXPECT_NEAR(d(3.5).scalaFumetto, 1, 1e-3);
    EXPECT_NEAR(d(3.5).opacitaFumetto, 1, 1e-4);
    banco.tempo.eseguiTutto();
    const double fine = banco.tempo.adesso() - inizio;
    // Once the scene has ended the bubble is back at the values it had before it appeared.
    EXPECT_DOUBLE_EQ(d(fine).opacitaFumetto, 0);
    EXPECT_DOUBLE_EQ(d(fine).scalaFumetto, 0.05);
}

// ---- drawing ----

QImage disegna(DinoScene& scena, QSizeF area, double t, double dpr = 1) {
    // The image is sized in device pixels, and the ratio set next lets the painter go on working
    // in points. With `dpr` 2 the point (10, 20) is found at pixel (20, 40).
    QImage img((area * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, so without this the checks on transparency would read
    // garbage.
    img.fill(Qt::transparent);
    QPainter p(&img);
    scena.disegna(p, area, t);
    return img;
}

int pixelVisibili(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        // Any opacity above zero counts, so the faintest shadow is enough to fail a check for an
        // empty picture.
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
    }
    return n;
}

TEST(Sequenza, beforeTheStartAndAfterTheEnd_nothingVisible) {
    for (bool grafica3D : {false, true}) {
        Banco banco(QStringLiteral("Titolo"), QStringLiteral("Testo"), false, 0, grafica3D);
        EXPECT_EQ(pixelVisibili(disegna(*banco.scena, {800, 200}, inizio)), 0);
        banco.scena->avvia();
        // Half way through the walk in a good part of the figure is in view. The count guards
        // against the two empty checks passing because nothing is ever drawn.
        EXPECT_GT(pixelVisibili(disegna(*banco.scena, {800, 200}, inizio + 0.5)), 1000);
        banco.tempo.eseguiTutto();
        EXPECT_EQ(pixelVisibili(disegna(*banco.scena, {800, 200}, banco.tempo.adesso())), 0);
    }
}

TEST(Sequenza, drawing_staysInsideTheSceneFootprint) {
    Banco banco(QStringLiteral("Titolo"), QStringLiteral("Un testo di prova"), false);
    banco.scena->avvia();
    // Walking in, bubble springing in, at rest and walking out. The 17 characters read for 3.435
    // s, so the figure leaves at 6.215 and the scene ends at 7.165.
    for (double t : {0.5, 1.7, 3.0, 6.5}) {
        banco.tempo.avanzaFinoA(inizio + t);
        const QImage img = disegna(*banco.scena, {800, 200}, inizio + t);
        // Rounded outwards, because a footprint that ends inside a pixel still colours that pixel
        // through antialiasing.
        const QRect ingombro = banco.scena->ingombro({800, 200}, inizio + t).toAlignedRect();
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (qAlpha(img.pixel(x, y)) > 0) {
                    ASSERT_TRUE(ingombro.contains(x, y)) << t << " s: " << x << "," << y;
                }
            }
        }
    }
}

// ---- what each frame covers and changes ----

struct CasoFotogramma {
    const char* nome;
    double t;  // seconds since the start; the frame before is a sixtieth earlier
    // Expected value of the flag for the slow rate. It does not mean that the frame is the same as
    // the one before: the test wants at least one changed pixel in this case too.
    bool ferma;
};

class CoperturaFotogramma : public ::testing::TestWithParam<CasoFotogramma> {};

// Every pixel that differs from the frame before lies in what the scene says changed.
TEST_P(CoperturaFotogramma, everyChangedPixel_liesInTheChangedRects) {
    const CasoFotogramma c = GetParam();
    const QSizeF area(800, 200);
    Banco banco(QStringLiteral("Titolo"), QStringLiteral("Un testo di prova"), false);
    banco.scena->avvia();
    const double prima = inizio + c.t - 1.0 / 60;
    banco.tempo.avanzaFinoA(prima);
    // Sets the point of comparison: `copertura` reports what changed since its previous call, so
    // it is called once a frame. Without this call the next one would report everything the scene
    // covers and the check would prove little.
    banco.scena->copertura(area, prima);
    const QImage vecchia = disegna(*banco.scena, area, prima);
    banco.tempo.avanzaFinoA(inizio + c.t);
    const DinoScene::Copertura copertura = banco.scena->copertura(area, inizio + c.t);
    const QImage nuova = disegna(*banco.scena, area, inizio + c.t);
    EXPECT_EQ(copertura.ferma, c.ferma);
    QRegion cambiata;
    // The rounding outwards is done for each rectangle before they are joined, so pixels touched
    // at an edge belong to the region.
    for (const QRectF& r : copertura.cambiate) cambiata |= r.toAlignedRect();
    int diversi = 0;
    for (int y = 0; y < nuova.height(); ++y) {
        for (int x = 0; x < nuova.width(); ++x) {
            if (nuova.pixel(x, y) == vecchia.pixel(x, y)) continue;
            ++diversi;
            ASSERT_TRUE(cambiata.contains(QPoint(x, y))) << x << "," << y;
        }
    }
    EXPECT_GT(diversi, 0) << "no frame of these changes nothing";
}

// With R = 3.435 the bubble springs in from 1.65, the mouth shuts at 2.53, the bubble shrinks from
// 5.965 and the figure walks out from 6.215. Each moment falls shortly after one of these, except
// 4.0, where the bubble has settled.
INSTANTIATE_TEST_SUITE_P(Momenti, CoperturaFotogramma,
                         ::testing::Values(CasoFotogramma{"walkingIn", 0.5, false},
                                           CasoFotogramma{"bubbleSpringingIn", 1.75, false},
                                           CasoFotogramma{"closingTheMouth", 2.58, false},
                                           CasoFotogramma{"standingWithTheBubble", 4.0, true},
                                           CasoFotogramma{"bubbleShrinking", 6.05, false},
                                           CasoFotogramma{"walkingOut", 6.6, false}),
                         ciarlino::test::NomeDelCaso{});

TEST(Sequenza, copertura_firstFrameNamesAllItCoversThenOnlyWhatMoves) {
    const QSizeF area(800, 200);
    Banco banco(QStringLiteral("Titolo"), QStringLiteral("Un testo di prova"), false);
    // Before the start nothing is covered and nothing changes.
    DinoScene::Copertura c = banco.scena->copertura(area, inizio);
    EXPECT_TRUE(c.coperta.isEmpty());
    EXPECT_TRUE(c.cambiate.empty());
    banco.scena->avvia();
    // The first frame reported while the bubble shows: all of it.
    banco.tempo.avanzaFinoA(inizio + 4);
    // The previous report covered nothing, so all that is covered now counts as changed, in a
    // single rectangle.
    c = banco.scena->copertura(area, inizio + 4);
    EXPECT_EQ(c.coperta, banco.scena->ingombro(area, inizio + 4));
    ASSERT_EQ(c.cambiate.size(), 1U);
    EXPECT_EQ(c.cambiate.front(), c.coperta);
    // Talking at rest with the bubble settled: the figure's box, never the bubble, at the
    // slow rate.
    banco.tempo.avanzaFinoA(inizio + 4.02);
    c = banco.scena->copertura(area, inizio + 4.02);
    EXPECT_TRUE(c.ferma);
    const QRectF card = banco.scena->disposizione(area.width(), inizio + 4.02).fumetto;
    ASSERT_FALSE(c.cambiate.empty());
    for (const QRectF& r : c.cambiate) {
        // The card's centre stands for the bubble: a changed rectangle holding it would mean
        // repainting the settled text at each frame.
        EXPECT_FALSE(r.contains(card.center())) << r.x() << "," << r.y();
        EXPECT_TRUE(c.coperta.contains(r));
    }
    // After the end: what was covered last changes once more (it is cleared), then nothing.
    banco.tempo.eseguiTutto();
    const double fine = banco.tempo.adesso();
    // This call also makes the empty scene the point of comparison for the next one; the last
    // check depends on the two calls coming in this order.
    c = banco.scena->copertura(area, fine);
    EXPECT_TRUE(c.coperta.isEmpty());
    c = banco.scena->copertura(area, fine + 0.02);
    EXPECT_TRUE(c.cambiate.empty());
    EXPECT_TRUE(c.ferma);
}

TEST(Sequenza, largestFootprint_holdsEveryFootprintAndLeavesMostOfTheArea) {
    for (bool grafica3D : {false, true}) {
        Banco banco(QStringLiteral("Titolo"), QStringLiteral("Un testo di prova"), false, 0,
                    grafica3D);
        banco.scena->avvia();
        // Asked for once, at the start, and it has to hold until the end, so it cannot depend on
        // the current phase.
        const QRectF massimo = banco.scena->ingombroMassimo({800, 200});
        // The bubble's spring overshooting included; nothing is painted before the start.
        for (double t = 0; t < 8; t += 0.02) {
            // The loop runs to 8 s, past the end at 7.165, in steps of about a frame. The
            // footprint is read after the steps due by then have run.
            banco.tempo.avanzaFinoA(inizio + t);
            const QRectF ingombro = banco.scena->ingombro({800, 200}, inizio + t);
            // QRectF::contains is false for a rectangle without size, so an empty footprint would
            // fail although it covers nothing.
            if (!ingombro.isEmpty())
                ASSERT_TRUE(massimo.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(ingombro))
                    << grafica3D << " " << t << " s";
        }
        // Less than 80000 of the area's 160000 square points: a footprint that simply returned the
        // whole area would pass the check above but not this one.
        EXPECT_LT(massimo.width() * massimo.height(), 0.5 * 800 * 200) << grafica3D;
    }
}

TEST(Sequenza, widthChange_movesEverythingAtTheNextFrame) {
    Banco banco(QStringLiteral("Titolo"), QStringLiteral("Testo"), false);
    banco.scena->avvia();
    banco.tempo.avanzaFinoA(inizio + 3.0);
    const double t = banco.tempo.adesso();
    // Both pictures are drawn at the same moment by the same scene, so the width is the one thing
    // that differs and no layout may be kept from the first call.
    const QImage largo = disegna(*banco.scena, {900, 200}, t);
    const QImage stretto = disegna(*banco.scena, {700, 200}, t);
    // The same picture, 200 points further left.
    for (int y = 0; y < 200; y += 3) {
        // The shift is a whole number of pixels, so antialiased edges come out alike and exact
        // equality can be asked. A third of the columns and rows is enough.
        for (int x = 0; x < 700; x += 3) {
            ASSERT_EQ(stretto.pixel(x, y), largo.pixel(x + 200, y)) << x << "," << y;
        }
    }
}

TEST(Sequenza, atRest_pixelsWhereTheLayoutPutsThem) {
    // W = 800: the flat box at (658, 10), the bubble's card at (346, 14), its tail to x 660.
    Banco banco(QStringLiteral("Titolo"), QStringLiteral("Testo"), false);
    banco.scena->avvia();
    banco.tempo.avanzaFinoA(inizio + 3.0);
    const QImage img = disegna(*banco.scena, {800, 200}, inizio + 3.0, 2);
    // Takes points and reads the pixel of an image drawn at ratio 2, so the checks below can use
    // the layout's own numbers.
    auto a = [&](double x, double y) { return img.pixel(qRound(x * 2), qRound(y * 2)); };
    // Opaque and almost white, which tells the card and its tail from a half transparent shadow.
    auto bianco = [](QRgb c) { return qAlpha(c) == 255 && qGray(c) > 250; };
    const double h = banco.scena->fumetto().altezza();
    EXPECT_TRUE(bianco(a(346 + 150, 14 + h - 4))) << "card";
    EXPECT_TRUE(bianco(a(346 + 300 + 8, 14 + 39))) << "tail";
    EXPECT_LT(qAlpha(a(346 + 306, 14 + 25)), 60) << "beside the card, above the tail: shadow only";
    EXPECT_LT(qAlpha(a(346 - 20, 14 + h / 2)), 20) << "left of the card: at most its shadow";
    // The figure is drawn at a scale of 0.7 from the box's corner, so its own point (30, 40) falls
    // at 658 + 21 = 679 and 10 + 28 = 38.
    const QRgb testa = a(658 + 0.7 * 30, 10 + 0.7 * 40);
    EXPECT_GT(qGreen(testa), qRed(testa) + 40) << "the head";
    // The box ends at x 784 and y 115, so this point lies clear of both figure and bubble.
    EXPECT_EQ(qAlpha(a(790, 150)), 0) << "below and right of the figure";
}

TEST(Sequenza, anyCharacterName_withoutThreeD_isTheFlatDinosaur) {
    Banco dino(QStringLiteral("t"), QStringLiteral("x"), false, 0, false, QStringLiteral("dino"));
    Banco robot(QStringLiteral("t"), QStringLiteral("x"), false, 0, false, QStringLiteral("robot"));
    dino.scena->avvia();
    robot.scena->avvia();
    dino.tempo.avanzaFinoA(inizio + 3);
    robot.tempo.avanzaFinoA(inizio + 3);
    // Whole images are compared, so without 3D the name may not affect a single pixel.
    EXPECT_EQ(disegna(*dino.scena, {600, 200}, inizio + 3),
              disegna(*robot.scena, {600, 200}, inizio + 3));
}

TEST(Sequenza, threeDStandIn_turnsByMirroringWhileLeaving) {
    // Until a 3D character can be shown, the flat figure stands in; it cannot turn, so it
    // mirrors itself about the box's centre while `uscita` is set.
    auto disegnata = [](bool uscita) {
        FiguraPiatta figura;
        // The same moment for both pictures: the pose may depend on the time, and with two
        // different times the mirror images would not match.
        const double t = 978307200.0 + 3600.26;
        if (uscita) figura.cambia(Segnale::uscita, true, t);
        QImage img(QSize(200, 140), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        figura.disegna(p, QRectF(10, 10, 165, 112.2), t);
        return img;
    };
    const QImage diritta = disegnata(false);
    const QImage specchiata = disegnata(true);
    // Mirrored about x = 92.5: pixel x maps to 184 − x (whole pixels: 92 ± k).
    int diversi = 0, visibili = 0;
    // The columns stop at 184 so that 184 − x stays inside the image. A pixel's centre is at x +
    // 0.5 and mirrors to 185 − (x + 0.5), the centre of pixel 184 − x.
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 185; ++x) {
            const QRgb a = diritta.pixel(x, y), b = specchiata.pixel(184 - x, y);
            visibili += qAlpha(a) > 0;
            // Opacity alone is compared, with a wide margin, since antialiased edges may come out
            // slightly different when mirrored.
            diversi += std::abs(qAlpha(a) - qAlpha(b)) > 64;
        }
    }
    EXPECT_GT(visibili, 5000);
    // At most about 2% of the figure's pixels may differ. The count of visible ones above keeps an
    // empty picture from passing.
    EXPECT_LT(diversi, visibili / 50);
}

TEST(Sequenza, threeD_figureGetsBoxFlagsAndTime) {
    // Keeps a running copy of the flags from the changes it is told of and stores it at each
    // drawing, so the test sees the state the figure would be drawn in.
    struct Registra final : FiguraScena {
        std::vector<FlagFigura> flag;
        QRectF scatola;
        double t = 0;
        FlagFigura attuali;
        void cambia(Segnale quale, bool valore, double) override { attuali[quale] = valore; }
        void disegna(QPainter&, const QRectF& s, double tt) override {
            flag.push_back(attuali);
            scatola = s;
            t = tt;
        }
    };
    PianificatoreVirtuale tempo(inizio);
    Registra* figura = nullptr;
    QString nomeRicevuto;
    AmbienteScena ambiente;
    ambiente.pianificatore = &tempo;
    ambiente.orologio = tempo.orologio();
    // Called while the scene is being built, as the check on the name before `avvia` shows. The
    // raw pointer stays valid because the scene owns the figure and is still alive at the end of
    // the test.
    ambiente.creaFigura3D = [&](const QString& nome) {
        nomeRicevuto = nome;
        auto f = std::make_unique<Registra>();
        figura = f.get();
        return f;
    };
    MotoreSimulato* motore = new MotoreSimulato(tempo.orologio(), 0);
    Voce voce{std::unique_ptr<MotoreVoce>(motore)};
    ambiente.voce = &voce;
    DinoScene scena(
        QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("non-esiste"), true, false, [] {},
        ambiente);
    EXPECT_EQ(nomeRicevuto, QStringLiteral("non-esiste"));
    scena.avvia();
    // At 1.5 s the talking has begun with the mouth open (from 1.45) and its first closing is
    // still to come at 1.65.
    tempo.avanzaFinoA(inizio + 1.5);
    disegna(scena, {800, 200}, inizio + 1.5);
    ASSERT_NE(figura, nullptr);
    ASSERT_EQ(figura->flag.size(), 1u);
    EXPECT_TRUE(figura->flag[0].guarda);
    EXPECT_TRUE(figura->flag[0].boccaAperta);
    EXPECT_FALSE(figura->flag[0].camminando);
    EXPECT_NEAR(figura->scatola.x(), 619, 1e-9);
    EXPECT_NEAR(figura->scatola.height(), 112.2, 1e-9);
    EXPECT_DOUBLE_EQ(figura->t, inizio + 1.5);
}

// ---- the 3D figure's changes ----

struct Cambio {
    Segnale quale;
    bool valore;
    double t;  // seconds since the start
    // Compares the time exactly as well. Where it is known just approximately, a test has to check
    // it on its own.
    friend bool operator==(const Cambio&, const Cambio&) = default;
};

std::ostream& operator<<(std::ostream& os, const Cambio& c) {
    // Indexed by the number of the Segnale, so the names must stay in the order of its
    // enumerators, counted from 0.
    const char* nomi[] = {"camminando", "boccaAperta", "guarda", "uscita"};
    return os << nomi[static_cast<int>(c.quale)] << "=" << c.valore << "@" << c.t;
}

// A figure that notes every change it is told of, and the clock when told.
struct Annota final : FiguraScena {
    std::vector<Cambio> cambi;
    std::vector<double> chiamateA;  // the scene's clock at each call
    // Optional: when it is not set, `chiamateA` gets 0 for each change.
    Orologio orologio;
    double ultimoT = -infinito;
    bool indietro = false;  // a time went backwards
    void cambia(Segnale quale, bool valore, double t) override {
        // Compared before `ultimoT` is replaced, and once true it stays true. Drawing takes part
        // in the same check, so a change dated before a frame already shown is caught too.
        indietro |= t < ultimoT;
        ultimoT = t;
        cambi.push_back({quale, valore, t - inizio});
        chiamateA.push_back(orologio ? orologio() - inizio : 0);
    }
    void disegna(QPainter&, const QRectF&, double t) override {
        indietro |= t < ultimoT;
        ultimoT = t;
    }
};

// The changes a whole scene without reading aloud tells its figure, from its expected steps.
std::vector<Cambio> cambiAttesi(double R) {
    std::vector<Cambio> c;
    for (const Passo& p : attesiSenzaVoce(R)) {
        if (p.cosa == "entra") {
            c.push_back({Segnale::camminando, true, p.t});
        } else if (p.cosa == "guarda") {
            c.push_back({Segnale::camminando, false, p.t});
            c.push_back({Segnale::guarda, true, p.t});
        } else if (p.cosa == "apre" || p.cosa == "chiude") {
            c.push_back({Segnale::boccaAperta, p.cosa == "apre", p.t});
        } else if (p.cosa == "esce") {
            c.push_back({Segnale::camminando, true, p.t});
            c.push_back({Segnale::guarda, false, p.t});
            c.push_back({Segnale::uscita, true, p.t});
        }
    }
    return c;
}

TEST(Sequenza, threeD_figureToldOfEachChangeAtItsStepInOrder) {
    PianificatoreVirtuale tempo(inizio);
    Annota* figura = nullptr;
    AmbienteScena ambiente;
    ambiente.pianificatore = &tempo;
    ambiente.orologio = tempo.orologio();
    ambiente.creaFigura3D = [&](const QString&) {
        auto f = std::make_unique<Annota>();
        figura = f.get();
        return f;
    };
    DinoScene scena(
        QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("dino"), true, false, [] {},
        ambiente);
    ASSERT_NE(figura, nullptr);
    EXPECT_TRUE(figura->cambi.empty()) << "told before the start";
    scena.avvia();
    // Frames at odd moments change nothing of what the figure is told.
    for (double t = 0; tempo.inAttesa() > 0; t += 0.037) {
        tempo.avanzaFinoA(inizio + t);
        disegna(scena, {800, 200}, inizio + t);
    }
    const std::vector<Cambio> attesi = cambiAttesi(scena.tempoDiLettura());
    ASSERT_EQ(figura->cambi.size(), attesi.size()) << ::testing::PrintToString(figura->cambi);
    for (std::size_t i = 0; i < attesi.size(); ++i) {
        EXPECT_EQ(figura->cambi[i].quale, attesi[i].quale) << i;
        EXPECT_EQ(figura->cambi[i].valore, attesi[i].valore) << i;
        EXPECT_NEAR(figura->cambi[i].t, attesi[i].t, 1e-6) << i;
    }
    EXPECT_FALSE(figura->indietro);
}

// The event loop's timers fire late, never early: this one runs every call `ritardo` late.
class PianificatoreInRitardo final : public Pianificatore {
public:
    PianificatoreInRitardo(PianificatoreVirtuale& tempo, double ritardo)
        : tempo_(tempo), ritardo_(ritardo) {}
    std::unique_ptr<Appuntamento> dopo(std::chrono::nanoseconds attesa,
                                       std::function<void()> azione) override {
        // Adds the delay to the wait and leaves the rest to the virtual scheduler. The appointment
        // returned is that scheduler's own, so it is held and dropped as usual.
        return tempo_.dopo(attesa + inNanosecondi(ritardo_), std::move(azione));
    }

private:
    // Held by reference, so the virtual scheduler has to outlive this one.
    PianificatoreVirtuale& tempo_;
    double ritardo_;
};

TEST(Sequenza, lateTimers_changesAtTheBookedMomentNeverBeforeAFrame) {
    PianificatoreVirtuale tempo(inizio);
    PianificatoreInRitardo tardi(tempo, 0.008);
    Annota* figura = nullptr;
    AmbienteScena ambiente;
    // The waits are late but the clock below is the undelayed one, so the scene can see that a
    // step runs after its booked moment.
    ambiente.pianificatore = &tardi;
    ambiente.orologio = tempo.orologio();
    ambiente.creaFigura3D = [&](const QString&) {
        auto f = std::make_unique<Annota>();
        f->orologio = tempo.orologio();
        figura = f.get();
        return f;
    };
    DinoScene scena(
        QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("dino"), true, false, [] {},
        ambiente);
    scena.avvia();
    // The look at the user is booked for 1.0 s and runs at 1.008 s.
    tempo.avanzaFinoA(inizio + 1.007);
    ASSERT_EQ(scena.fase(), Fase::entra);
    tempo.avanzaFinoA(inizio + 1.008);
    ASSERT_EQ(scena.fase(), Fase::guarda);
    // Walking on, then walking off and looking on: the third change is the one studied here.
    ASSERT_EQ(figura->cambi.size(), 3u);
    // The time is filled in from the change itself, so this line checks the signal and its value;
    // the time is checked next with a tolerance.
    EXPECT_EQ(figura->cambi[2], (Cambio{Segnale::guarda, true, figura->cambi[2].t}));
    EXPECT_NEAR(figura->cambi[2].t, 1.0, 1e-6) << "the booked moment, not the late call's";
    // The call itself came 8 ms after the moment it reports, which shows that the two times really
    // are distinct.
    EXPECT_NEAR(figura->chiamateA[2], 1.008, 1e-6);

    // The mouth opens 0.45 s after 1.008 (booked for 1.458, run at 1.466): a frame drawn at
    // 1.462 has shown the figure later than the booked moment, so it is told then.
    tempo.avanzaFinoA(inizio + 1.462);
    disegna(scena, {800, 200}, inizio + 1.462);
    tempo.avanzaFinoA(inizio + 1.466);
    ASSERT_TRUE(scena.boccaAperta());
    EXPECT_EQ(figura->cambi.back().quale, Segnale::boccaAperta);
    // The later of the booked moment and the last frame drawn: 1.458 against 1.462 gives 1.462.
    // Reporting 1.458 would send the figure back in time.
    EXPECT_NEAR(figura->cambi.back().t, 1.462, 1e-6);
    EXPECT_FALSE(figura->indietro);
}

}  // namespace
}  // namespace ciarlino
