/*
 * Runs actions on nodes and reads the position or angle they leave. Times handed to avanza are
 * absolute, and an action counts from the node's latest time, or from the first advance if there
 * has been none. A table covers moves, keys, sequences, repeats and rotations, each case on a
 * fresh node; a second one covers random waits. The remaining tests cover when actions start, how
 * children get their time, and blocks that change the node or its actions while these run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "characters3d/azione.h"
#include "characters3d/nodo.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

using Passo = std::function<void(Nodo&, double& t)>;

// One case: what is done to a fresh node (time starts at 0), and the value to read at the end.
struct CasoAzione {
    const char* nome;
    // Runs with the node already at time 0, so the actions it starts count from 0.
    std::function<void(Nodo&)> prepara;
    // Points in time, not increments: {0.5, 7} ends at 7, not at 7.5.
    std::vector<double> tempi;  // advances, in order
    std::function<double(const Nodo&)> leggi;
    double atteso;
};

std::shared_ptr<const Azione> su(double dy, double durata) {
    return Azione::spostaDi({0, float(dy), 0}, durata);
}

double y(const Nodo& n) { return n.posizione.y(); }
// In radians, since the cases compare it with pi.
double yaw(const Nodo& n) { return n.angoliEulero.y(); }

class Azioni : public ::testing::TestWithParam<CasoAzione> {};

TEST_P(Azioni, avanzaNelTempo_valoreAtteso) {
    const CasoAzione& c = GetParam();
    auto nodo = Nodo::crea();
    // Gives the node a time before prepara. Without it the actions would start at the first listed
    // time, and a case with only {0.5} would read 0.
    nodo->avanza(0);
    c.prepara(*nodo);
    for (double t : c.tempi) nodo->avanza(t);
    EXPECT_NEAR(c.leggi(*nodo), c.atteso, 1e-5) << c.nome;
}

const double pi = std::numbers::pi;

INSTANTIATE_TEST_SUITE_P(
    Tabella, Azioni,
    ::testing::Values(
        CasoAzione{"move by, half way", [](Nodo& n) { n.esegui(su(1, 1)); }, {0.5}, y, 0.5},
        CasoAzione{
            "move by, stops at its end", [](Nodo& n) { n.esegui(su(1, 1)); }, {0.5, 7}, y, 1.0},
        CasoAzione{"two moves add up",
                   [](Nodo& n) {
                       n.esegui(su(1, 1));
                       // Both run at once without keys: 0.5 * 1 + 0.5 * 2 = 1.5.
                       n.esegui(su(2, 1));
                   },
                   {0.5},
                   y,
                   1.5},
        CasoAzione{"keyed run replaces the one under its key",
                   [](Nodo& n) {
                       n.esegui(su(1, 1), "k");
                       // Replaces the first run before it has moved anything, so half of 10 is
                       // left; 5.5 would mean both ran.
                       n.esegui(su(10, 1), "k");
                   },
                   {0.5},
                   y,
                   5.0},
        CasoAzione{"different keys run side by side",
                   [](Nodo& n) {
                       n.esegui(su(1, 1), "a");
                       n.esegui(su(10, 1), "b");
                   },
                   {1},
                   y,
                   11.0},
        CasoAzione{"removed by key keeps the transform reached",
                   [](Nodo& n) {
                       n.esegui(su(1, 1), "k");
                       // Moves the node to 0.4 before the removal; the advances to 0.8 and 3 must
                       // then leave it there.
                       n.avanza(0.4);
                       n.rimuoviAzione("k");
                   },
                   {0.8, 3},
                   y,
                   0.4},
        CasoAzione{"sequence hands the time left over to the next step",
                   [](Nodo& n) {
                       // At 1.5 the first step has used 1 second and the second gets the remaining
                       // 0.5, so y = 1 + 0.5.
                       n.esegui(Azione::sequenza({su(1, 1), su(1, 1)}));
                   },
                   {1.5},
                   y,
                   1.5},
        CasoAzione{"wait delays the step after it",
                   [](Nodo& n) {
                       n.esegui(Azione::sequenza({Azione::aspetta(2), su(1, 1)}));
                   },
                   {2.25},
                   y,
                   0.25},
        CasoAzione{
            "repeat forever, one advance across many rounds",
            [](Nodo& n) {
                // A round lasts 1 second and ends where it began. At 100.25 a hundred rounds
                // cancel out, and 0.25 of the 0.5-second rise gives 0.5.
                n.esegui(Azione::ripetiPerSempre(Azione::sequenza({su(1, 0.5), su(-1, 0.5)})));
            },
            {100.25},
            y,
            0.5},
        CasoAzione{
            "repeat forever, on the way back",
            [](Nodo& n) {
                // 3.75 is 0.75 into the fourth round: the rise is complete and the return half
                // done, 1 - 0.5. The earlier times cut the rounds unevenly and must not alter the
                // result.
                n.esegui(Azione::ripetiPerSempre(Azione::sequenza({su(1, 0.5), su(-1, 0.5)})));
            },
            {0.1, 0.2, 3.3, 3.75},
            y,
            0.5},
        CasoAzione{"rotate to, half way",
                   [](Nodo& n) {
                       n.esegui(Azione::ruotaA({0, 1, 0}, 1));
                   },
                   {0.5},
                   yaw,
                   0.5},
        CasoAzione{"rotate to starts from where the node is",
                   [](Nodo& n) {
                       n.angoliEulero = {0, 0.4f, 0};
                       // Covers 0.75 of the way from 0.4 to -0.4: 0.4 - 0.6 = -0.2.
                       n.esegui(Azione::ruotaA({0, -0.4f, 0}, 1));
                   },
                   {0.75},
                   yaw,
                   -0.2},
        CasoAzione{"rotate across +pi takes the short way (through pi)",
                   [](Nodo& n) {
                       n.angoliEulero = {0, 3.0f, 0};
                       // The plain difference is -6; adding a turn makes it about 0.283, and half
                       // of that added to 3 is pi. Going the long way would read 0 here.
                       n.esegui(Azione::ruotaA({0, -3.0f, 0}, 1));
                   },
                   {0.5},
                   yaw,
                   pi},
        CasoAzione{"rotate across -pi takes the short way (through -pi)",
                   [](Nodo& n) {
                       n.angoliEulero = {0, -3.0f, 0};
                       n.esegui(Azione::ruotaA({0, 3.0f, 0}, 1));
                   },
                   {0.5},
                   yaw,
                   -pi},
        CasoAzione{"rotate a whole turn away does not move",
                   [](Nodo& n) {
                       n.angoliEulero = {0, 0.2f, 0};
                       // The difference of a whole turn must reduce to zero; otherwise the halfway
                       // angle would be 0.2 + pi.
                       n.esegui(Azione::ruotaA({0, float(0.2 + 2 * pi), 0}, 1));
                   },
                   {0.5},
                   yaw,
                   0.2},
        CasoAzione{"zero duration acts at once", [](Nodo& n) { n.esegui(su(3, 0)); }, {0}, y, 3.0},
        CasoAzione{"repeat of a step without duration runs once per advance",
                   [](Nodo& n) { n.esegui(Azione::ripetiPerSempre(su(1, 0))); },
                   {1, 2},
                   y,
                   2.0}),
    ciarlino::test::NomeDelCaso{});

// Random waits: the time drawn from the source, mapped onto [d − r/2, d + r/2].
struct CasoAttesa {
    const char* nome;
    // Draw from 0 up to 1. The wait is 2.8 - 0.8 + draw * 1.6, so 0 gives 2.0 and 0.5 gives 2.8.
    double casuale;
    double atteso;
};

class AttesaCasuale : public ::testing::TestWithParam<CasoAttesa> {};

TEST_P(AttesaCasuale, estremiDelMargine_durataNeiLimiti) {
    const auto [nome, valore, atteso] = GetParam();
    auto nodo = Nodo::crea();
    nodo->avanza(0);
    // The move after the wait measures when the wait ended.
    nodo->esegui(
        Azione::sequenza({Azione::aspetta(2.8, 1.6, [v = valore] { return v; }), su(1, 10)}));
    // The move covers 1 in 10 seconds, so it is still running at 5 and y * 10 is the time since
    // the wait ended. A wait of 2.0 leaves y = 0.3, and 5 - 3 = 2.
    nodo->avanza(5);
    EXPECT_NEAR(5 - nodo->posizione.y() * 10, atteso, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Estremi, AttesaCasuale,
                         ::testing::Values(CasoAttesa{"piuBreve", 0.0, 2.0},
                                           CasoAttesa{"nominale", 0.5, 2.8},
                                           CasoAttesa{"piuLunga", 0.999999, 3.6}),
                         ciarlino::test::NomeDelCaso{});

TEST(AttesaCasuale, ogniGiro_nuovaEstrazione) {
    auto nodo = Nodo::crea();
    nodo->avanza(0);
    int estrazioni = 0;
    nodo->esegui(Azione::ripetiPerSempre(Azione::aspetta(1, 1, [&] {
        ++estrazioni;
        return 0.5;
    })));
    // Each wait lasts exactly 1 second with a draw of 0.5. Ten are over at 10.5 and the eleventh
    // has begun, hence eleven draws within a single advance.
    nodo->avanza(10.5);
    EXPECT_EQ(estrazioni, 11);
}

TEST(Azioni, primaDelPrimoAvanzamento_partonoAlPrimo) {
    auto nodo = Nodo::crea();
    nodo->esegui(su(1, 1));
    // The first advance only fixes the starting time, however large it is; the move is then a
    // quarter done at 100.25.
    nodo->avanza(100);
    EXPECT_FLOAT_EQ(nodo->posizione.y(), 0);
    nodo->avanza(100.25);
    EXPECT_FLOAT_EQ(nodo->posizione.y(), 0.25);
}

TEST(Azioni, avviataDopoUnAvanzamento_parteDaQuelloIstante) {
    auto nodo = Nodo::crea();
    nodo->avanza(10);
    nodo->esegui(su(1, 1));
    // No frame in between: the move still started at 10.
    nodo->avanza(10.75);
    EXPECT_FLOAT_EQ(nodo->posizione.y(), 0.75);
}

TEST(Azioni, figlioAggiunto_tieneIlTempoDelGenitore) {
    auto padre = Nodo::crea();
    padre->avanza(5);
    auto figlio = Nodo::crea();
    figlio->esegui(su(1, 1));
    // The child has had no advance of its own and takes 5 from its parent here. If it started at
    // the next advance instead, y would still be 0 at 5.5.
    padre->aggiungiFiglio(figlio);
    padre->avanza(5.5);
    EXPECT_FLOAT_EQ(figlio->posizione.y(), 0.5);
}

TEST(Azioni, tempoCheTornaIndietro_nonMuove) {
    auto nodo = Nodo::crea();
    nodo->avanza(1);
    nodo->esegui(su(1, 1));
    nodo->avanza(1.5);
    // Goes back to before the move began. The return to 1.5 must not count the same stretch twice,
    // which would carry y past 0.5.
    nodo->avanza(0.5);
    nodo->avanza(1.5);
    EXPECT_FLOAT_EQ(nodo->posizione.y(), 0.5);
}

TEST(Blocchi, chiamatoUnaVolta_conIlNodo) {
    auto nodo = Nodo::crea();
    nodo->avanza(0);
    int chiamate = 0;
    Nodo* visto = nullptr;
    nodo->esegui(Azione::sequenza({Azione::aspetta(1), Azione::eseguiBlocco([&](Nodo& n) {
                                       ++chiamate;
                                       visto = &n;
                                   })}));
    nodo->avanza(0.9);
    EXPECT_EQ(chiamate, 0);
    nodo->avanza(1.1);
    nodo->avanza(5);
    EXPECT_EQ(chiamate, 1);
    EXPECT_EQ(visto, nodo.get());
    // A finished sequence is dropped from the node, not kept as a completed entry.
    EXPECT_EQ(nodo->azioniInCorso(), 0);
}

TEST(Blocchi, riferimentoDebole_oggettoSparito_nonFaNulla) {
    auto nodo = Nodo::crea();
    nodo->avanza(0);
    auto bersaglio = std::make_shared<int>(0);
    std::weak_ptr<int> debole = bersaglio;
    nodo->esegui(Azione::ripetiPerSempre(
        Azione::sequenza({Azione::aspetta(1), Azione::eseguiBlocco([debole](Nodo&) {
                              // The block holds only a weak reference, so the rounds that go on
                              // after the reset find nothing to lock and leave the counter alone.
                              if (auto b = debole.lock()) ++*b;
                          })})));
    // Two rounds of 1 second fit in 2.5, so the block runs twice.
    nodo->avanza(2.5);
    EXPECT_EQ(*bersaglio, 2);
    bersaglio.reset();
    nodo->avanza(10);
    EXPECT_TRUE(debole.expired());
}

TEST(Blocchi, bloccoCheTogliLaPropriaAzione_siFermaSenzaDanni) {
    auto nodo = Nodo::crea();
    nodo->avanza(0);
    int chiamate = 0;
    nodo->esegui(Azione::ripetiPerSempre(
                     Azione::sequenza({Azione::aspetta(1), Azione::eseguiBlocco([&](Nodo& n) {
                                           ++chiamate;
                                           // Removes the very action that is running this block.
                                           // The advance to 3.5 has room for three rounds, so a
                                           // single call shows that the repetition stops at once,
                                           // within that advance.
                                           n.rimuoviAzione("k");
                                           // Starts another action while the node is going through
                                           // its own; at 4 this one-second move must still be
                                           // running.
                                           n.esegui(su(1, 1), "altra");
                                       })})),
                 "k");
    nodo->avanza(3.5);
    nodo->avanza(4);
    EXPECT_EQ(chiamate, 1);
    EXPECT_FALSE(nodo->haAzione("k"));
    EXPECT_TRUE(nodo->haAzione("altra"));
}

TEST(Blocchi, bloccoCheStaccaIlNodo_nessunUsoDopoLaFine) {
    auto padre = Nodo::crea();
    auto figlio = Nodo::crea();
    padre->aggiungiFiglio(figlio);
    padre->avanza(0);
    figlio->esegui(Azione::eseguiBlocco([](Nodo& n) { n.rimuoviDalGenitore(); }));
    std::weak_ptr<Nodo> debole = figlio;
    // Leaves the parent as the only owner, so when the block detaches the node its last lasting
    // reference goes while its own advance is under way. The node must survive until that advance
    // is done with it, and be gone afterwards.
    figlio.reset();
    padre->avanza(1);
    EXPECT_TRUE(debole.expired());
    EXPECT_TRUE(padre->figli().empty());
}

}  // namespace
}  // namespace ciarlino
