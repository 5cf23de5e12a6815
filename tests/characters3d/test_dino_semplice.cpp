/*
 * Checks the procedural dinosaur in two ways: how its parts move over time, and how its tree of
 * nodes was built. The motion tests set flags, advance the scene to chosen times and read
 * positions and angles from the nodes, so no real clock is involved. Times are given as offsets
 * from a common start, and a motion set off by a flag is counted from the time the scene had
 * reached at that call. The structure tests compare shapes, materials, joints, lights and camera
 * with tables that depend on the order in which the nodes were added.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "characters3d/dino_semplice.h"

namespace ciarlino {
namespace {

constexpr double t0 = 50.0;  // any scene time: motions start at the first advance

std::shared_ptr<DinoSemplice> nuovo() {
    auto d = DinoSemplice::crea();
    // This first advance fixes the start of the resting motions at t0, so in the tests t0 + dt
    // means dt seconds into them.
    d->scena()->avanza(t0);
    return d;
}

// The three helpers read the one axis that each motion uses: height for the body, turn about y for
// the tail, swing about z for a leg.
double bob(const DinoSemplice& d) { return d.corpo()->posizione.y(); }
double wag(const DinoSemplice& d) { return d.coda()->angoliEulero.y(); }
double gamba(const DinoSemplice& d, int i) { return d.gambe()[i]->angoliEulero.z(); }

TEST(DinoSemplice, appenaFatto_riposoConBobLentoECodaLenta) {
    auto d = nuovo();
    EXPECT_NEAR(d->root()->angoliEulero.y(), 0.45, 1e-6);
    EXPECT_NEAR(bob(*d), 0, 1e-6);
    // Half-period 0.9: up 0.04 at 0.9, back at 1.8, up again at 2.7.
    const std::vector<std::pair<double, double>> atteso{
        {0.45, 0.02}, {0.9, 0.04}, {1.35, 0.02}, {1.8, 0.0}, {2.7, 0.04}};
    for (auto [dt, y] : atteso) {
        d->scena()->avanza(t0 + dt);
        EXPECT_NEAR(bob(*d), y, 1e-5) << dt;
    }
}

TEST(DinoSemplice, appenaFatto_codaOscillaDi03ConPeriodo1) {
    auto d = nuovo();
    // The first stroke goes from the middle to 0.3 in 0.5 s; from then on each stroke covers the
    // full 0.6 in the same time. Hence 0.15 halfway through the first, and 0 at 0.75, halfway
    // through the second.
    const std::vector<std::pair<double, double>> atteso{{0.25, 0.15}, {0.5, 0.3}, {0.75, 0.0},
                                                        {1.0, -0.3},  {1.5, 0.3}, {2.0, -0.3}};
    for (auto [dt, a] : atteso) {
        d->scena()->avanza(t0 + dt);
        EXPECT_NEAR(wag(*d), a, 1e-5) << dt;
    }
}

TEST(DinoSemplice, appenaFatto_gambeFermeOcchiAperti) {
    auto d = nuovo();
    // One second is still before the earliest blink, which comes no sooner than 2 s, so the eyes
    // must be fully open.
    d->scena()->avanza(t0 + 1.0);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(gamba(*d, i), 0, 1e-6);
    for (const auto& o : d->occhi()) EXPECT_EQ(o->scala, QVector3D(1, 1, 1));
}

TEST(DinoSemplice, camminando_bobVeloceCodaVeloceGambeInOpposizione) {
    auto d = nuovo();
    d->impostaCamminando(true);
    // The checks follow three rhythms in order of time: the bob rises to 0.14 in 0.11 s and is
    // down again at 0.22, the legs reach their opposite ends at 0.15 and swap them by 0.30, and
    // the tail is at 0.25 after 0.18 s and at -0.25 after 0.36.
    d->scena()->avanza(t0 + 0.11);
    EXPECT_NEAR(bob(*d), 0.14, 1e-5);
    d->scena()->avanza(t0 + 0.15);
    EXPECT_NEAR(gamba(*d, 0), -0.6, 1e-5);
    EXPECT_NEAR(gamba(*d, 1), 0.6, 1e-5);
    d->scena()->avanza(t0 + 0.18);
    EXPECT_NEAR(wag(*d), 0.25, 1e-5);
    d->scena()->avanza(t0 + 0.22);
    EXPECT_NEAR(bob(*d), 0.0, 1e-5);
    d->scena()->avanza(t0 + 0.30);
    EXPECT_NEAR(gamba(*d, 0), 0.6, 1e-5);
    EXPECT_NEAR(gamba(*d, 1), -0.6, 1e-5);
    d->scena()->avanza(t0 + 0.36);
    EXPECT_NEAR(wag(*d), -0.25, 1e-5);
}

TEST(DinoSemplice, camminandoDueVolte_unaSolaAzionePerChiaveEBobDaZero) {
    auto d = nuovo();
    d->impostaCamminando(true);
    d->scena()->avanza(t0 + 0.05);
    EXPECT_GT(bob(*d), 0.01);
    d->impostaCamminando(true);
    // The body drops to zero inside the call itself, before the scene advances again. Without that
    // reset the new bob would start from the height already reached, about 0.064.
    EXPECT_EQ(bob(*d), 0.0);
    d->scena()->avanza(t0 + 0.06);
    // Starting the walk again replaces the action stored under each key; if actions piled up,
    // there would be two here and the motions would add up or fight.
    EXPECT_EQ(d->corpo()->azioniInCorso(), 1);
    EXPECT_TRUE(d->corpo()->haAzione("bob"));
    EXPECT_EQ(d->coda()->azioniInCorso(), 1);
    EXPECT_TRUE(d->coda()->haAzione("wag"));
    for (const auto& g : d->gambe()) {
        EXPECT_EQ(g->azioniInCorso(), 1);
        EXPECT_TRUE(g->haAzione("walk"));
    }
    // The bob started again at the second call: a quarter of its way after 0.0275 s.
    d->scena()->avanza(t0 + 0.05 + 0.0275);
    // 0.0275 is a quarter of the 0.11 s rise and 0.14 / 4 = 0.035. The count runs from 0.05, the
    // scene time at the second call, and not from the advance to 0.06 that followed it.
    EXPECT_NEAR(bob(*d), 0.035, 1e-5);
}

TEST(DinoSemplice, daCamminataARiposo_gambeA0In012ERitmoLento) {
    auto d = nuovo();
    d->impostaCamminando(true);
    d->scena()->avanza(t0 + 0.15);  // legs at ∓0.6
    d->impostaCamminando(false);
    d->scena()->avanza(t0 + 0.15 + 0.06);
    // The return starts from wherever the leg is and takes 0.12 s, so after half of it the angle
    // has gone from -0.6 to -0.3.
    EXPECT_NEAR(gamba(*d, 0), -0.3, 1e-5);
    EXPECT_NEAR(gamba(*d, 1), 0.3, 1e-5);
    d->scena()->avanza(t0 + 0.15 + 0.12);
    EXPECT_NEAR(gamba(*d, 0), 0, 1e-6);
    EXPECT_NEAR(gamba(*d, 1), 0, 1e-6);
    d->scena()->avanza(t0 + 0.15 + 0.9);
    // The slow bob also starts at the change: its first peak of 0.04 comes 0.9 s later.
    EXPECT_NEAR(bob(*d), 0.04, 1e-5);
    EXPECT_EQ(d->gambe()[0]->azioniInCorso(), 0);  // the return to rest runs once
}

TEST(DinoSemplice, boccaApertaDueVolte_finisceA055) {
    auto d = nuovo();
    d->impostaBoccaAperta(true);
    d->impostaBoccaAperta(true);
    // Unlike the walk, the mouth's actions have no shared key, so both run side by side.
    EXPECT_EQ(d->ganascia()->azioniInCorso(), 2);
    d->scena()->avanza(t0 + 0.05);
    // Half of the 0.1 s has passed, so the jaw is at half of 0.55. Two actions running together
    // still end at 0.55 and not at 1.1, because each moves towards a fixed angle instead of adding
    // to the current one.
    EXPECT_NEAR(d->ganascia()->angoliEulero.z(), 0.275, 1e-5);
    d->scena()->avanza(t0 + 0.1);
    EXPECT_NEAR(d->ganascia()->angoliEulero.z(), 0.55, 1e-6);
    d->impostaBoccaAperta(false);
    d->scena()->avanza(t0 + 0.2);
    EXPECT_NEAR(d->ganascia()->angoliEulero.z(), 0, 1e-6);
}

TEST(DinoSemplice, guarda_testaA045In025) {
    auto d = nuovo();
    d->impostaGuarda(true);
    d->scena()->avanza(t0 + 0.25);
    EXPECT_NEAR(d->testa()->angoliEulero.y(), 0.45, 1e-6);
    // The head turns back in the same 0.25 s, counted from the time of this call.
    d->impostaGuarda(false);
    d->scena()->avanza(t0 + 0.5);
    EXPECT_NEAR(d->testa()->angoliEulero.y(), 0, 1e-6);
}

TEST(DinoSemplice, uscitaPoiRientro_rootTornaA045) {
    auto d = nuovo();
    d->impostaUscita(true);
    d->scena()->avanza(t0 + 0.2);
    EXPECT_NEAR(d->root()->angoliEulero.y(), DinoSemplice::angoloUscita, 1e-6);
    d->impostaUscita(false);
    d->scena()->avanza(t0 + 0.4);
    // Coming back ends at 0.45, the angle the figure was built with, and not at 0.
    EXPECT_NEAR(d->root()->angoliEulero.y(), 0.45, 1e-6);
}

TEST(DinoSemplice, uscitaMentreGuarda_vinceLUscita) {
    auto d = nuovo();
    d->impostaGuarda(true);
    // The look is still on when the exit begins, and the root must nevertheless finish at the exit
    // angle.
    d->impostaUscita(true);
    d->scena()->avanza(t0 + 0.3);
    EXPECT_NEAR(d->root()->angoliEulero.y(), DinoSemplice::angoloUscita, 1e-6);
}

TEST(DinoSemplice, battito_chiudeTra2e36PerUnDecimo) {
    auto d = nuovo();
    double chiuso = -1, riaperto = -1;
    // Time moves in steps of 1 ms, up to 4 s, until one whole blink has been seen; -1 means that
    // the moment has not been found yet.
    for (int i = 1; i <= 4000 && riaperto < 0; ++i) {
        const double dt = i * 0.001;
        d->scena()->avanza(t0 + dt);
        const float s = d->occhi()[0]->scala.y();
        // Both eyes must have the same scale at every step, not only when fully closed.
        EXPECT_EQ(d->occhi()[1]->scala.y(), s);
        if (chiuso < 0 && std::abs(s - 0.08f) < 1e-6) chiuso = dt;
        // Counts only after the eyes have closed, otherwise the open eyes of the first step would
        // already match.
        if (chiuso >= 0 && s == 1.0f) riaperto = dt;
    }
    ASSERT_GT(chiuso, 0);
    EXPECT_GE(chiuso, 2.0);
    // The upper limit is 3.6 s plus one step, because a closing is noticed only at the next
    // sampled time. The tolerance on the 0.1 s below allows for the same sampling of both moments.
    EXPECT_LE(chiuso, 3.601);
    EXPECT_NEAR(riaperto - chiuso, 0.1, 0.0015);
}

TEST(DinoSemplice, stessoSeme_stessiBattiti) {
    auto a = DinoSemplice::crea(7), b = DinoSemplice::crea(7);
    a->scena()->avanza(0);
    b->scena()->avanza(0);
    // Covers almost 20 s, far beyond the first blink, and compares at every step, so the random
    // waits must agree from start to end.
    for (int i = 1; i < 2000; ++i) {
        a->scena()->avanza(i * 0.01);
        b->scena()->avanza(i * 0.01);
        ASSERT_EQ(a->occhi()[0]->scala, b->occhi()[0]->scala) << i;
    }
}

TEST(DinoSemplice, personaggioSparito_ilBattitoNonToccaPiuGliOcchi) {
    auto d = nuovo();
    // The blink node and one eye are held separately, so they outlive the character and can still
    // be advanced and read.
    auto battito = d->battito();
    auto occhio = d->occhi()[0];
    std::weak_ptr<DinoSemplice> debole = d;
    d.reset();
    // Proves that nothing reachable from the character, including its blink action, keeps it alive
    // through a strong reference.
    EXPECT_TRUE(debole.expired());
    // Advanced directly to a time when blinks have long been due; the action has to notice that
    // its character is gone and leave the eyes alone.
    battito->avanza(t0 + 20);
    EXPECT_EQ(occhio->scala, QVector3D(1, 1, 1));
}

// The parts of the figure, in the order they are built: shape and size, material (diffuse
// colour), scale and position.
struct Parte {
    Geometria::Tipo tipo;
    double raggio;
    double altezza;  // cone and capsule only
    // A key into the two tables below; a name missing from either makes at() throw.
    const char* materiale;
    QVector3D scala;
    QVector3D posizione;
};

const std::map<std::string, QColor> colori{{"skin", QColor::fromRgbF(0.36f, 0.76f, 0.46f)},
                                           {"foot", QColor::fromRgbF(0.27f, 0.62f, 0.38f)},
                                           {"belly", QColor::fromRgbF(1.0f, 0.92f, 0.68f)},
                                           {"spike", QColor::fromRgbF(1.0f, 0.62f, 0.25f)},
                                           {"white", QColor::fromRgbF(1, 1, 1)},
                                           {"pupil", QColor::fromRgbF(0.05f, 0.06f, 0.09f)},
                                           {"cheek", QColor::fromRgbF(1.0f, 0.55f, 0.62f)},
                                           {"mouth", QColor::fromRgbF(0.55f, 0.1f, 0.17f)},
                                           {"tongue", QColor::fromRgbF(1.0f, 0.45f, 0.52f)}};
// One number is enough because the specular colour is grey: 0.35 is used for red, green and blue
// alike.
const std::map<std::string, double> speculari{{"skin", 0.35},  {"foot", 0.35}, {"belly", 0.2},
                                              {"spike", 0.35}, {"white", 0.8}, {"pupil", 0.9},
                                              {"cheek", 0.1},  {"mouth", 0.1}, {"tongue", 0.1}};

using T = Geometria::Tipo;
const std::vector<Parte> parti{
    {T::sfera, 1, 0, "skin", {1.3f, 1, 1}, {0.35f, 1.15f, 0}},
    {T::sfera, 1, 0, "belly", {1.05f, 0.82f, 0.8f}, {0.2f, 1.0f, 0.3f}},
    {T::cono, 0.2, 0.42, "spike", {1, 1, 1}, {0.05f, 2.27001f, 0}},
    {T::cono, 0.2, 0.37, "spike", {1, 1, 1}, {0.5f, 2.27282f, 0}},
    {T::cono, 0.2, 0.32, "spike", {1, 1, 1}, {0.95f, 2.14912f, 0}},
    {T::cono, 0.2, 0.27, "spike", {1, 1, 1}, {1.4f, 1.83410f, 0}},
    {T::sfera, 0.85, 0, "skin", {1.15f, 0.95f, 1.0f}, {-0.4f, 0.35f, 0}},
    {T::sfera, 0.5, 0, "skin", {1.15f, 0.78f, 0.92f}, {-1.18f, 0.2f, 0}},
    {T::cono, 0.17, 0.38, "spike", {1, 1, 1}, {-0.4f, 1.2f, 0}},
    {T::cono, 0.14, 0.32, "spike", {1, 1, 1}, {0, 1.1f, 0}},
    {T::sfera, 0.045, 0, "foot", {1, 1, 1}, {-1.7f, 0.27f, -0.17f}},
    {T::sfera, 0.045, 0, "foot", {1, 1, 1}, {-1.7f, 0.27f, 0.17f}},
    {T::sfera, 0.13, 0, "cheek", {1, 1, 1}, {-0.6f, 0.18f, -0.8f}},
    {T::sfera, 0.13, 0, "cheek", {1, 1, 1}, {-0.6f, 0.18f, 0.8f}},
    {T::sfera, 0.26, 0, "white", {1, 1, 1}, {0, 0, 0}},
    {T::sfera, 0.14, 0, "pupil", {1, 1, 1}, {-0.07725f, 0.06615f, -0.11025f}},
    {T::sfera, 0.05, 0, "white", {1, 1, 1}, {-0.116775f, 0.185685f, -0.209475f}},
    {T::sfera, 0.26, 0, "white", {1, 1, 1}, {0, 0, 0}},
    {T::sfera, 0.14, 0, "pupil", {1, 1, 1}, {-0.07725f, 0.06615f, 0.11025f}},
    {T::sfera, 0.05, 0, "white", {1, 1, 1}, {-0.116775f, 0.185685f, 0.209475f}},
    {T::sfera, 0.45, 0, "skin", {1.25f, 0.32f, 0.85f}, {-0.55f, -0.04f, 0}},
    {T::sfera, 0.4, 0, "mouth", {1.1f, 0.15f, 0.7f}, {-0.55f, 0.1f, 0}},
    {T::sfera, 0.22, 0, "tongue", {1.3f, 0.4f, 0.8f}, {-0.6f, 0.13f, 0}},
    {T::capsula, 0.1, 0.5, "skin", {1, 1, 1}, {0, -0.22f, 0}},
    {T::sfera, 0.12, 0, "skin", {1, 1, 1}, {0, -0.5f, 0}},
    {T::capsula, 0.1, 0.5, "skin", {1, 1, 1}, {0, -0.22f, 0}},
    {T::sfera, 0.12, 0, "skin", {1, 1, 1}, {0, -0.5f, 0}},
    {T::sfera, 0.46, 0, "skin", {0.95f, 1.05f, 0.9f}, {0, -0.05f, 0}},
    {T::capsula, 0.2, 0.6, "skin", {1, 1, 1}, {0, -0.45f, 0}},
    {T::sfera, 0.28, 0, "foot", {1.5f, 0.55f, 1.0f}, {-0.2f, -0.78f, 0}},
    {T::sfera, 0.46, 0, "skin", {0.95f, 1.05f, 0.9f}, {0, -0.05f, 0}},
    {T::capsula, 0.2, 0.6, "skin", {1, 1, 1}, {0, -0.45f, 0}},
    {T::sfera, 0.28, 0, "foot", {1.5f, 0.55f, 1.0f}, {-0.2f, -0.78f, 0}},
    {T::sfera, 0.6, 0, "skin", {1, 1, 1}, {0.4f, -0.05f, 0}},
    {T::sfera, 0.42, 0, "skin", {1, 1, 1}, {0.9f, -0.12f, 0}},
    {T::sfera, 0.28, 0, "skin", {1, 1, 1}, {1.3f, -0.08f, 0}},
    {T::sfera, 0.17, 0, "skin", {1, 1, 1}, {1.62f, 0, 0}},
    {T::cono, 0.14, 0.3, "spike", {1, 1, 1}, {0.8f, 0.3f, 0}},
    {T::cono, 0.11, 0.24, "spike", {1, 1, 1}, {1.2f, 0.2f, 0}},
};

TEST(DinoSemplice, albero_ogniParteComeCostruita) {
    auto d = DinoSemplice::crea();
    std::vector<Nodo*> forme;
    d->root()->percorri([&](Nodo& n) {
        // Nodes without geometry, such as the joints, are skipped. The raw pointers stay good
        // because d keeps the tree alive for the whole test.
        if (n.geometria) forme.push_back(&n);
    });
    // Has to stop the test on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(forme.size(), parti.size());
    std::map<const Materiale*, std::string> usati;
    for (std::size_t i = 0; i < parti.size(); ++i) {
        const Parte& p = parti[i];
        const Nodo& n = *forme[i];
        const Geometria& g = *n.geometria;
        SCOPED_TRACE(i);
        EXPECT_EQ(g.tipo(), p.tipo);
        EXPECT_DOUBLE_EQ(g.raggio(), p.raggio);
        if (p.tipo == T::sfera) {
            EXPECT_EQ(g.segmenti(), 48);
        }
        if (p.tipo == T::cono) {
            EXPECT_EQ(g.raggioCima(), 0);
        }
        // Spheres have 0 in the height column only as a filler, so it is not compared for them.
        if (p.tipo != T::sfera) {
            EXPECT_DOUBLE_EQ(g.altezza(), p.altezza);
        }
        ASSERT_EQ(g.materiali().size(), 1u);
        const Materiale& m = *g.materiali()[0];
        EXPECT_EQ(m.diffuso, colori.at(p.materiale));
        const float s = float(speculari.at(p.materiale));
        EXPECT_EQ(m.speculare, QColor::fromRgbF(s, s, s));
        EXPECT_DOUBLE_EQ(m.lucentezza, 0.3);
        EXPECT_EQ(m.diffuso.alphaF(), 1.0f);
        // One material per kind, shared by every part that uses it.
        auto [it, nuovo] = usati.emplace(&m, p.materiale);
        // emplace leaves an existing entry alone and returns it, so a material object first seen
        // as "skin" fails here if a later part expects another kind.
        EXPECT_EQ(it->second, p.materiale);
        EXPECT_EQ(n.scala, p.scala);
        EXPECT_EQ(n.posizione, p.posizione);
        // The shapes themselves are not rotated; tilts such as the arms' -0.7 belong to the nodes
        // that carry them.
        EXPECT_EQ(n.angoliEulero, QVector3D());
    }
    // Nine distinct objects for nine kinds: a separate copy for a single part would raise the
    // count.
    EXPECT_EQ(usati.size(), 9u);
}

TEST(DinoSemplice, nodiPortanti_posizioniERotazioni) {
    auto d = DinoSemplice::crea();
    EXPECT_EQ(d->contenuto()->posizione, QVector3D(-0.5f, 0, 0));
    EXPECT_EQ(d->testa()->posizione, QVector3D(-0.6f, 1.7f, 0));
    EXPECT_EQ(d->ganascia()->posizione, QVector3D(-0.6f, -0.16f, 0));
    EXPECT_EQ(d->coda()->posizione, QVector3D(1.55f, 1.15f, 0));
    ASSERT_EQ(d->occhi().size(), 2u);
    EXPECT_EQ(d->occhi()[0]->posizione, QVector3D(-0.81f, 0.7f, -0.59f));
    EXPECT_EQ(d->occhi()[1]->posizione, QVector3D(-0.81f, 0.7f, 0.59f));
    ASSERT_EQ(d->gambe().size(), 2u);
    // Leg 0 is on the negative z side and leg 1 mirrors it; the walking tests rely on this order
    // for the signs of the angles.
    EXPECT_EQ(d->gambe()[0]->posizione, QVector3D(0.5f, 0.95f, -0.62f));
    EXPECT_EQ(d->gambe()[1]->posizione, QVector3D(0.5f, 0.95f, 0.62f));
    int braccia = 0;
    for (const auto& f : d->corpo()->figli()) {
        // The character is not asked for its arms, so they are recognised among the body's
        // children by their tilt. The first one found must be on the negative z side and the
        // second on the positive.
        if (f->angoliEulero == QVector3D(0, 0, -0.7f)) {
            ++braccia;
            EXPECT_EQ(f->posizione, QVector3D(-0.35f, 1.35f, braccia == 1 ? -0.82f : 0.82f));
        }
    }
    EXPECT_EQ(braccia, 2);
}

TEST(DinoSemplice, luciECamera_comeImpostate) {
    auto d = DinoSemplice::crea();
    const auto& figli = d->scena()->radice()->figli();
    // The order is fixed: the figure, four lights, the camera and the node that runs the blinking.
    // The size is asserted first because the checks below index up to 6.
    ASSERT_EQ(figli.size(), 7u);
    EXPECT_EQ(figli[0], d->root());
    struct L {
        Luce::Tipo tipo;
        QColor colore;
        double intensita;
        QVector3D posizione, angoli;
    };
    const std::vector<L> luci{
        {Luce::Tipo::ambiente, QColor::fromRgbF(1, 1, 1), 520, {}, {}},
        {Luce::Tipo::direzionale, QColor::fromRgbF(1.0f, 0.97f, 0.92f), 950, {}, {-0.7f, -0.5f, 0}},
        {Luce::Tipo::omni, QColor::fromRgbF(1, 1, 1), 350, {4, 3, 8}, {}},
        {Luce::Tipo::omni, QColor::fromRgbF(0.7f, 0.8f, 1.0f), 300, {-4, 4, -4}, {}}};
    for (std::size_t i = 0; i < luci.size(); ++i) {
        // The offset of one skips the figure, so light i is child i + 1.
        const Nodo& n = *figli[i + 1];
        ASSERT_TRUE(n.luce);
        EXPECT_EQ(n.luce->tipo, luci[i].tipo);
        EXPECT_EQ(n.luce->colore, luci[i].colore);
        EXPECT_EQ(n.luce->intensita, luci[i].intensita);
        EXPECT_EQ(n.posizione, luci[i].posizione);
        EXPECT_EQ(n.angoliEulero, luci[i].angoli);
    }
    EXPECT_EQ(figli[5], d->camera());
    const Camera& c = *d->camera()->camera;
    // With an orthographic camera the distance of 12 does not change the figure's size, which
    // depends on the scale; the distance only has to keep the figure between the near and far
    // planes, 0.1 and 60.
    EXPECT_TRUE(c.ortografica);
    EXPECT_EQ(c.scalaOrtografica, 2.0);
    EXPECT_EQ(c.zVicino, 0.1);
    EXPECT_EQ(c.zLontano, 60);
    EXPECT_EQ(d->camera()->posizione, QVector3D(0, 1.55f, 12));
    EXPECT_EQ(d->camera()->angoliEulero, QVector3D());
    EXPECT_EQ(figli[6], d->battito());
    // A fully transparent background lets the figure be painted over whatever is already there.
    EXPECT_EQ(d->scena()->sfondo.alpha(), 0);
}

}  // namespace
}  // namespace ciarlino
