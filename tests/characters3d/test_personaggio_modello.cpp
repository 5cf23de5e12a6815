/*
 * Tests the animated character built from a model folder: its node tree, pivots, camera framing,
 * motions and independence from the loaded template. The fixture holds a loader, the lines the
 * loader logs and a simulated clock. A test creates a character, calls its setters and advances
 * the clock by a few hundredths or tenths of a second, then reads the angles, offsets and scales
 * left on the nodes. Nothing depends on real time, so each expected number belongs to an exact
 * moment after the setter that started the motion.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>

#include "characters3d/personaggio_modello.h"

namespace ciarlino {
namespace {

// Slack for float angles and offsets sampled from a running motion. Values that are assigned
// outright, such as the mouth's scale, are compared exactly instead.
constexpr float tolleranza = 1e-4f;

// Googletest builds a new fixture for each test, so log, loader and clock start afresh and no test
// sees another's characters.
class Rig : public ::testing::Test {
protected:
    // Must stay declared before the loader: members are built in order and destroyed in reverse,
    // so the list the callback appends to exists for the loader's whole life.
    QStringList righe;
    CaricatorePersonaggi caricatore{QStringLiteral(CIARLINO_DATI_TEST "/personaggi"),
                                    [this](const QString& r) { righe << r; }};
    // Absolute scene time in seconds, shared by all characters of one test. The blink test
    // subtracts this starting value of 100 by hand, so the two must change together.
    double t = 100;

    // Gives null when the character cannot be made, so callers assert on the result before using
    // it. A second character starts at the current time, not at 100: in the mouth test it begins
    // at 100.2.
    std::shared_ptr<PersonaggioModello> crea(const char* nome) {
        auto p = PersonaggioModello::crea(nome, caricatore, 7);
        if (p) p->scena()->avanza(t);  // the clock the character's motions run on starts here
        return p;
    }
    // Takes a step but hands the scene the absolute time. Only this character's scene moves;
    // another one made in the same test stays at its last time until it is advanced itself.
    void avanza(const std::shared_ptr<PersonaggioModello>& p, double dt) {
        t += dt;
        p->scena()->avanza(t);
    }
    // Searches direct children only, and the first match wins. A miss records a failure without
    // stopping the test and returns a null pointer, so a caller that dereferences it at once still
    // crashes.
    static const std::shared_ptr<Nodo>& parte(const std::shared_ptr<Nodo>& gruppo,
                                              const char* nome) {
        for (const auto& f : gruppo->figli()) {
            if (f->nome == QLatin1String(nome)) return f;
        }
        // Static because the function returns a reference: a local null pointer would be gone by
        // the time the caller looked at it.
        static const std::shared_ptr<Nodo> nessuno;
        ADD_FAILURE() << nome;
        return nessuno;
    }
    // The body node is the group's first child; at() throws if the group is empty.
    static std::shared_ptr<Nodo> corpo(const PersonaggioModello& p) {
        return p.gruppo()->figli().at(0);
    }
};

TEST_F(Rig, unknownName_givesNoCharacter) {
    EXPECT_FALSE(PersonaggioModello::crea("assente", caricatore, 1));
    EXPECT_FALSE(PersonaggioModello::crea("vuota", caricatore, 1));
}

TEST_F(Rig, jointsLine_reportsEveryRoleInOrder) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    // Guards last(), which must not be called on an empty list. Only the last line is compared, so
    // loading may log others before it.
    ASSERT_FALSE(righe.isEmpty());
    EXPECT_EQ(righe.last(),
              "articolazioni rig: testa=true mascella=true bocca=false coda=1 gambe=4 braccia=0 "
              "orecchie=2 occhi=2");
    auto b = crea("braccia");
    ASSERT_TRUE(b);
    EXPECT_EQ(righe.last(),
              "articolazioni braccia: testa=true mascella=false bocca=true coda=0 gambe=0 "
              "braccia=2 orecchie=0 occhi=0");
}

TEST_F(Rig, nodeTree_holdsBodyPartsThenTheHeadGroupWithItsParts) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    const auto& radice = p->scena()->radice()->figli();
    ASSERT_EQ(radice.size(), 7u);
    // Order matters from here on: the indices assume the character's root first, then four lights,
    // the camera and the heartbeat node.
    EXPECT_EQ(radice[0], p->root());
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(radice[i]->luce) << i;
    EXPECT_EQ(radice[5], p->camera());
    EXPECT_EQ(radice[6], p->battito());
    EXPECT_EQ(radice[1]->luce->tipo, Luce::Tipo::ambiente);
    EXPECT_EQ(radice[1]->luce->intensita, 560);
    EXPECT_EQ(radice[2]->luce->tipo, Luce::Tipo::direzionale);
    EXPECT_EQ(radice[2]->luce->intensita, 900);
    EXPECT_NEAR(radice[2]->angoliEulero.x(), -0.7f, tolleranza);
    EXPECT_NEAR(radice[2]->angoliEulero.y(), -0.5f, tolleranza);
    EXPECT_EQ(radice[3]->luce->tipo, Luce::Tipo::omni);
    EXPECT_EQ(radice[3]->posizione, QVector3D(5, 3, 9));
    EXPECT_EQ(radice[4]->luce->intensita, 320);
    EXPECT_EQ(radice[4]->posizione, QVector3D(-5, 5, -5));
    EXPECT_NEAR(radice[4]->luce->colore.greenF(), 0.85, 1e-3);

    // Three nested nodes carry separate movements, so they never overwrite each other: the root
    // turns to face, the content node holds the centring shift, and the group bobs.
    ASSERT_EQ(p->root()->figli(), std::vector{p->contenuto()});
    ASSERT_EQ(p->contenuto()->figli(), std::vector{p->gruppo()});
    ASSERT_EQ(p->gruppo()->figli().size(), 1u);
    QStringList corpoNomi, testaNomi;
    for (const auto& f : corpo(*p)->figli()) corpoNomi << f->nome;
    for (const auto& f : p->testa()->figli()) testaNomi << f->nome;
    EXPECT_EQ(corpoNomi, (QStringList{"corpo", "coda", "gamba_as", "gamba_ad", "gamba_ps",
                                      "gamba_pd", "spina", ""}));
    EXPECT_EQ(corpo(*p)->figli().back(), p->testa());
    EXPECT_EQ(testaNomi, (QStringList{"testa", "mascella", "orecchio_s", "orecchio_d", "occhio_s",
                                      "occhio_d"}));
    EXPECT_EQ(p->testa()->posizione, QVector3D(-0.5f, 2, 0));
    QMatrix4x4 pernoTesta;
    pernoTesta.translate(-0.5f, 2, 0);
    // Position and pivot hold the same point. They cancel while the part is unturned, which leaves
    // the geometry where it was modelled.
    EXPECT_EQ(p->testa()->pivot, pernoTesta);
    EXPECT_EQ(p->mascella(), parte(p->testa(), "mascella"));
    EXPECT_EQ(p->gambe()[1].first, parte(corpo(*p), "gamba_ad"));
    EXPECT_EQ(p->gambe()[1].second, 1);
    EXPECT_EQ(p->occhi()[0], parte(p->testa(), "occhio_s"));
}

TEST_F(Rig, partsStayWhereModelled_andTurnAboutTheirPivot) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    const auto& gamba = parte(corpo(*p), "gamba_as");  // pivot (-0.5, 0.6, 0.3)
    EXPECT_EQ(gamba->posizione, QVector3D(-0.5f, 0.6f, 0.3f));
    EXPECT_TRUE(gamba->trasformazione().isIdentity());
    gamba->angoliEulero = {0, 0, 0.6f};
    // The pivot point lies on the axis of the turn, so it maps to itself; the model origin,
    // checked next, is off that axis and has to move.
    EXPECT_TRUE(qFuzzyCompare(gamba->trasformazione().map(QVector3D(-0.5f, 0.6f, 0.3f)),
                              QVector3D(-0.5f, 0.6f, 0.3f)));
    EXPECT_FALSE(qFuzzyCompare(gamba->trasformazione().map(QVector3D(0, 0, 0)), QVector3D()));

    // No pivot: the part turns about its model origin.
    const auto& spina = parte(corpo(*p), "spina");
    EXPECT_TRUE(spina->pivot.isIdentity());
    EXPECT_EQ(spina->posizione, QVector3D());
    spina->angoliEulero = {0.3f, 0.7f, 0.2f};
    EXPECT_EQ(spina->trasformazione().map(QVector3D()), QVector3D());
}

TEST_F(Rig, camera_framesTheBoxWithMarginAndAMinimumHeight) {
    auto p = crea("rig");  // min (-1, 0, -1), max (1, 3, 1)
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->camera()->camera);
    const Camera& c = *p->camera()->camera;
    EXPECT_TRUE(c.ortografica);
    // The scale is half the visible height. The box is 3 high, so 3 / 2 = 1.5, and a margin of 8 %
    // gives 1.62.
    EXPECT_NEAR(c.scalaOrtografica, 1.62, 1e-9);
    EXPECT_EQ(c.zVicino, 0.1);
    EXPECT_EQ(c.zLontano, 80);
    // The camera stands at the middle of the box's height, (0 + 3) / 2 = 1.5.
    EXPECT_EQ(p->camera()->posizione, QVector3D(0, 1.5f, 14));
    EXPECT_EQ(p->camera()->angoliEulero, QVector3D());
    EXPECT_EQ(p->contenuto()->posizione, QVector3D());

    auto piatto = crea("braccia");  // min (0, 2, 0), max (4, 2, 0): no height at all
    ASSERT_TRUE(piatto);
    // With no height a scale of 0 would show nothing. The expected value matches a minimum height
    // of 0.5: 0.5 / 2 × 1.08 = 0.27.
    EXPECT_NEAR(piatto->camera()->camera->scalaOrtografica, 0.27, 1e-9);
    EXPECT_EQ(piatto->camera()->posizione, QVector3D(0, 2, 14));
    // Sideways the content moves rather than the camera: the box's middle is at x = (0 + 4) / 2 =
    // 2, so it shifts by −2.
    EXPECT_EQ(piatto->contenuto()->posizione, QVector3D(-2, 0, 0));
}

TEST_F(Rig, legs_swingInPhaseAndCounterPhase_andReturnWhenIdle) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    const auto& gambe = p->gambe();
    ASSERT_EQ(gambe.size(), 4u);
    p->impostaCamminando(true);
    avanza(p, 0.15);
    for (const auto& [g, fase] : gambe) {
        // Legs of phase 0 are at one end of the swing while the others are at the opposite end;
        // 0.15 s later they have changed places, so a full cycle takes 0.3 s.
        EXPECT_NEAR(g->angoliEulero.z(), fase == 0 ? -0.6f : 0.6f, tolleranza) << fase;
    }
    avanza(p, 0.15);
    for (const auto& [g, fase] : gambe) {
        EXPECT_NEAR(g->angoliEulero.z(), fase == 0 ? 0.6f : -0.6f, tolleranza) << fase;
    }
    avanza(p, 0.075);  // a quarter cycle on: back through the middle
    for (const auto& [g, fase] : gambe) EXPECT_NEAR(g->angoliEulero.z(), 0.0f, 1e-3f);
    avanza(p, 0.05);
    // Stops 0.125 s after the last extreme, in mid-swing, so there is an angle left to unwind.
    p->impostaCamminando(false);
    avanza(p, 0.06);
    // Halfway through the return the leg is still turned: it eases back over about 0.12 s instead
    // of snapping to zero.
    EXPECT_GT(std::abs(gambe[0].first->angoliEulero.z()), 0.01f);
    avanza(p, 0.06);
    for (const auto& [g, fase] : gambe) EXPECT_NEAR(g->angoliEulero.z(), 0.0f, tolleranza);
    // A second more shows that the swing has really ended and was not merely caught passing
    // through zero.
    avanza(p, 1);
    for (const auto& [g, fase] : gambe) EXPECT_NEAR(g->angoliEulero.z(), 0.0f, tolleranza);
}

TEST_F(Rig, arms_swingTheOtherWayRound) {
    auto p = crea("braccia");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->braccia().size(), 2u);
    p->impostaCamminando(true);
    avanza(p, 0.15);
    EXPECT_NEAR(p->braccia()[0].first->angoliEulero.z(), -0.35f, tolleranza);
    EXPECT_NEAR(p->braccia()[1].first->angoliEulero.z(), 0.35f, tolleranza);  // fase 3
    avanza(p, 0.15);
    EXPECT_NEAR(p->braccia()[0].first->angoliEulero.z(), 0.35f, tolleranza);
    EXPECT_NEAR(p->braccia()[1].first->angoliEulero.z(), -0.35f, tolleranza);
}

TEST_F(Rig, bobTailAndEars_followTheCycleConstants) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    const auto& coda = p->codaNodi().at(0);
    const auto& orecchio = p->orecchie().at(1);  // fase 1
    // Idle, as built.
    avanza(p, 0.5);
    EXPECT_NEAR(coda->angoliEulero.y(), 0.3f, tolleranza);
    avanza(p, 0.4);
    // The idle bob peaks at 0.9 s and is down again at 1.8 s, far slower and lower than the
    // walking one, which reaches 0.14 after 0.11 s.
    EXPECT_NEAR(p->gruppo()->posizione.y(), 0.04f, tolleranza);
    EXPECT_NEAR(orecchio.first->angoliEulero.x(), -0.05f, tolleranza);
    avanza(p, 0.9);
    EXPECT_NEAR(p->gruppo()->posizione.y(), 0.0f, tolleranza);

    p->impostaCamminando(true);
    // No time passes between the call and this check: switching the gait puts the group back at
    // rest at once, so the new bob starts from zero height.
    EXPECT_EQ(p->gruppo()->posizione, QVector3D());
    avanza(p, 0.11);
    EXPECT_NEAR(p->gruppo()->posizione.y(), 0.14f, tolleranza);
    avanza(p, 0.04);
    EXPECT_NEAR(orecchio.first->angoliEulero.x(), -0.22f, tolleranza);
    EXPECT_NEAR(p->orecchie()[0].first->angoliEulero.x(), 0.22f, tolleranza);
    avanza(p, 0.03);
    EXPECT_NEAR(coda->angoliEulero.y(), 0.25f, tolleranza);
    avanza(p, 0.18);
    EXPECT_NEAR(coda->angoliEulero.y(), -0.25f, tolleranza);

    // Walking again restarts the cycle from its beginning.
    avanza(p, 0.05);
    p->impostaCamminando(true);
    EXPECT_EQ(p->gruppo()->posizione, QVector3D());
    // This is 0.52 s after the first walking call but 0.11 s after the second. The peak falls here
    // only because the second call started a new cycle, even though the character was already
    // walking.
    avanza(p, 0.11);
    EXPECT_NEAR(p->gruppo()->posizione.y(), 0.14f, tolleranza);
}

TEST_F(Rig, facing_leavingWinsOverLooking) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->root()->angoliEulero.y(), 0.45f, tolleranza);
    p->impostaGuarda(true);
    avanza(p, 0.22);
    // The body needs 0.22 s to turn from 0.45 to 0.57, while head and eyes are checked at their
    // targets after 0.3 s.
    EXPECT_NEAR(p->root()->angoliEulero.y(), 0.57f, tolleranza);
    avanza(p, 0.08);
    EXPECT_NEAR(p->testa()->angoliEulero.y(), 0.55f, tolleranza);
    EXPECT_NEAR(p->testa()->angoliEulero.z(), 0.06f, tolleranza);
    EXPECT_NEAR(p->occhi()[1]->angoliEulero.y(), 0.2f, tolleranza);
    p->impostaUscita(true);
    // Leaving overrides the looking pose but keeps its flag, which is why the body later returns
    // to 0.57 and not to 0.45.
    EXPECT_TRUE(p->staGuardando());
    avanza(p, 0.22);
    // This is π − 0.45, the resting angle mirrored so that the character faces the other way.
    EXPECT_NEAR(p->root()->angoliEulero.y(), 2.691592653589793f, tolleranza);
    p->impostaUscita(false);
    avanza(p, 0.22);
    EXPECT_NEAR(p->root()->angoliEulero.y(), 0.57f, tolleranza);
    p->impostaGuarda(false);
    avanza(p, 0.3);
    EXPECT_NEAR(p->root()->angoliEulero.y(), 0.45f, tolleranza);
    EXPECT_NEAR(p->testa()->angoliEulero.y(), 0.0f, tolleranza);
    EXPECT_NEAR(p->occhi()[0]->angoliEulero.y(), 0.0f, tolleranza);
}

TEST_F(Rig, aNewTurn_replacesOneStillRunning) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    p->impostaUscita(true);
    // Less than half of the 0.22 s turn has run when the opposite one is asked for.
    avanza(p, 0.1);
    p->impostaUscita(false);
    avanza(p, 0.22);
    EXPECT_NEAR(p->root()->angoliEulero.y(), 0.45f, tolleranza);
    // Had the first turn survived, it could still pull the body away; the angle must hold long
    // after both would have ended.
    avanza(p, 1);
    EXPECT_NEAR(p->root()->angoliEulero.y(), 0.45f, tolleranza);
}

TEST_F(Rig, mouth_jawTurnsAndTheLastMouthSquashes) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    p->impostaBoccaAperta(true);
    avanza(p, 0.1);
    EXPECT_NEAR(p->mascella()->angoliEulero.z(), 0.55f, tolleranza);
    p->impostaBoccaAperta(false);
    avanza(p, 0.1);
    EXPECT_NEAR(p->mascella()->angoliEulero.z(), 0.0f, tolleranza);

    auto b = crea("braccia");
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->bocca());
    // Of several mouth parts the last one becomes the animated mouth; the earlier one keeps its
    // closed scale from construction.
    EXPECT_EQ(b->bocca(), parte(b->testa(), "bocca2"));
    EXPECT_EQ(b->bocca()->scala, QVector3D(1, 0.15f, 1));
    EXPECT_EQ(parte(b->testa(), "bocca1")->scala, QVector3D(1, 0.15f, 1));
    b->impostaBoccaAperta(true);
    // The scene is not advanced here: unlike the jaw, which takes 0.1 s, the mouth changes scale
    // inside the setter.
    EXPECT_EQ(b->bocca()->scala, QVector3D(1, 1, 1));
    EXPECT_EQ(parte(b->testa(), "bocca1")->scala, QVector3D(1, 0.15f, 1));  // unanimated
    b->impostaBoccaAperta(false);
    EXPECT_EQ(b->bocca()->scala, QVector3D(1, 0.15f, 1));
}

TEST_F(Rig, eyes_blinkOnTheirOwn) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    const auto& occhio = p->occhi()[0];
    // Negative means no closed eye seen yet; it ends the loop once set, and the assertion below
    // relies on it.
    double chiusi = -1;
    // At most 400 steps of 0.01 s, or 4 s. The step must stay shorter than a blink, or a closed
    // eye could fall between two samples.
    for (int i = 0; i < 400 && chiusi < 0; ++i) {
        avanza(p, 0.01);
        if (occhio->scala.y() < 0.5f) chiusi = t;
    }
    ASSERT_GT(chiusi, 0) << "no blink within 4 s";
    // The first blink comes no sooner than 2 s after creation. The small allowance absorbs
    // rounding from adding 0.01 hundreds of times.
    EXPECT_GE(chiusi - 100, 2.0 - 1e-9);
    EXPECT_EQ(occhio->scala, QVector3D(1, 0.08f, 1));
    EXPECT_EQ(p->occhi()[1]->scala, QVector3D(1, 0.08f, 1));
    avanza(p, 0.11);
    EXPECT_EQ(occhio->scala, QVector3D(1, 1, 1));
}

TEST_F(Rig, goneCharacter_leavesItsSceneRunningHarmlessly) {
    auto p = crea("rig");
    ASSERT_TRUE(p);
    // Scene and eye are copied as shared pointers, not references, so they outlive the character
    // released below.
    const auto scena = p->scena();
    const auto occhio = p->occhi()[0];
    p.reset();
    // Runs 10 s, well past the time by which a living character blinks, so timed motions come due
    // with their character gone. The clock is moved by hand because the helper needs a character.
    for (int i = 0; i < 100; ++i) {
        t += 0.1;
        scena->avanza(t);
    }
    EXPECT_EQ(occhio->scala, QVector3D(1, 1, 1));
}

TEST_F(Rig, template_isNeverChangedByACharacter) {
    // Taken from the same loader before any character exists, so the snapshot shows the template
    // untouched.
    const auto modello = caricatore.carica("rig");
    ASSERT_TRUE(modello);
    struct Stato {
        QVector3D posizione, scala, angoli;
        QMatrix4x4 pivot;
        std::size_t figli;
        // Kept for comparing addresses only and never dereferenced.
        Nodo* genitore;
    };
    std::map<QString, Stato> prima;
    for (const auto& [file, n] : modello->nodi) {
        prima[file] = {n->posizione, n->scala,          n->angoliEulero,
                       n->pivot,     n->figli().size(), n->genitore()};
    }
    auto p = crea("rig");
    ASSERT_TRUE(p);
    p->impostaCamminando(true);
    p->impostaBoccaAperta(true);
    p->impostaGuarda(true);
    p->impostaUscita(true);
    // Five seconds with every setter on lets walking, turning and blinking run, any of which would
    // show on the template if its nodes were shared.
    for (int i = 0; i < 50; ++i) avanza(p, 0.1);
    auto b = crea("braccia");
    b->impostaBoccaAperta(true);

    for (const auto& [file, n] : modello->nodi) {
        SCOPED_TRACE(file.toStdString());
        const Stato& s = prima[file];
        EXPECT_EQ(n->posizione, s.posizione);
        EXPECT_EQ(n->scala, s.scala);
        EXPECT_EQ(n->angoliEulero, s.angoli);
        EXPECT_EQ(n->pivot, s.pivot);
        EXPECT_EQ(n->figli().size(), s.figli);
        EXPECT_EQ(n->genitore(), s.genitore);
        // Also rules out a motion started on a template node that has not yet changed any value.
        EXPECT_EQ(n->azioniInCorso(), 0);
    }
    // The copies share the template's geometry and materials.
    const auto& copia = parte(corpo(*p), "corpo")->figli().at(0);
    // Compares pointers, not contents: copying the geometry for each character would fail here.
    EXPECT_EQ(copia->geometria, modello->nodi.at("corpo")->figli().at(0)->geometria);
    // The node itself must be a separate object, since position, angles and scale are stored on it
    // and differ between characters.
    EXPECT_NE(copia, modello->nodi.at("corpo")->figli().at(0));
}

}  // namespace
}  // namespace ciarlino
