/*
 * Pins down the scene graph: how a node turns its position, angles, scale and pivot into a matrix,
 * how parents and children own and find one another, and what cloning shares. It also checks the
 * shapes hung on nodes, reading their vertices back to confirm size and centring. Angles are in
 * radians and transforms are tested by mapping a point whose destination can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "characters3d/geometria.h"
#include "characters3d/nodo.h"
#include "characters3d/scena.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

// A quarter turn, 90 degrees, in radians.
constexpr float mezzoGiro = float(std::numbers::pi / 2);

// Compares within 1e-5 because the cosine of a float quarter turn is not exactly zero, so an
// expected 0 comes out as a tiny remainder.
void atteso(QVector3D visto, QVector3D voluto) {
    EXPECT_NEAR(visto.x(), voluto.x(), 1e-5);
    EXPECT_NEAR(visto.y(), voluto.y(), 1e-5);
    EXPECT_NEAR(visto.z(), voluto.z(), 1e-5);
}

struct CasoEulero {
    const char* nome;
    QVector3D angoli;
    QVector3D punto;
    QVector3D risultato;
};

class OrdineEulero : public ::testing::TestWithParam<CasoEulero> {};

// Roll about z first, then yaw about y, then pitch about x: each case gives a different point
// when applied in any other order.
TEST_P(OrdineEulero, rotazioneComposta_rollPoiYawPoiPitch) {
    const CasoEulero& c = GetParam();
    auto n = Nodo::crea();
    n->angoliEulero = c.angoli;
    atteso(n->trasformazione().map(c.punto), c.risultato);
}

// In the first row yaw takes (1, 0, 0) to (0, 0, -1), then pitch takes that to (0, 1, 0); pitching
// first would leave the point on x and end at (0, 0, -1). The last two rows turn a single axis and
// so fix the sign of the rotation.
INSTANTIATE_TEST_SUITE_P(
    Tabella, OrdineEulero,
    ::testing::Values(
        CasoEulero{"yaw_then_pitch", {mezzoGiro, mezzoGiro, 0}, {1, 0, 0}, {0, 1, 0}},
        CasoEulero{"roll_then_yaw", {0, mezzoGiro, mezzoGiro}, {1, 0, 0}, {0, 1, 0}},
        CasoEulero{"roll_then_pitch", {mezzoGiro, 0, mezzoGiro}, {1, 0, 0}, {0, 0, 1}},
        CasoEulero{"yaw_alone_turns_x_to_minus_z", {0, mezzoGiro, 0}, {1, 0, 0}, {0, 0, -1}},
        CasoEulero{"pitch_alone_turns_y_to_z", {mezzoGiro, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
    ciarlino::test::NomeDelCaso{});

TEST(Trasformazione, pivot_traslazionePoiRotazioneEScalaAttornoAlPivot) {
    auto n = Nodo::crea();
    n->posizione = {1, 0, 0};
    n->scala = {2, 2, 2};
    n->angoliEulero = {0, 0, mezzoGiro};
    // The pivot is a matrix whose translation names a point in the node's own space. That point is
    // moved to the origin before scaling and rolling and is not added back afterwards.
    n->pivot.translate(0, 1, 0);
    // The pivot point lands on the position.
    atteso(n->trasformazione().map(QVector3D(0, 1, 0)), {1, 0, 0});
    // (1, 1, 0) is 1 to the right of the pivot: scaled to 2, then rolled to point up.
    atteso(n->trasformazione().map(QVector3D(1, 1, 0)), {1, 2, 0});
}

TEST(Trasformazione, nelMondo_componeIGenitori) {
    auto a = Nodo::crea();
    auto b = Nodo::crea();
    a->aggiungiFiglio(b);
    a->posizione = {0, 10, 0};
    a->angoliEulero = {0, mezzoGiro, 0};
    b->posizione = {1, 0, 0};
    // The child's origin is (1, 0, 0) for its parent; the parent's yaw takes it to (0, 0, -1) and
    // its position then lifts it by 10.
    atteso(b->trasformazioneMondo().map(QVector3D(0, 0, 0)), {0, 10, -1});
}

// A node has one parent at a time: adding it to b must also take it out of a's list, or it would
// be reached twice.
TEST(Gerarchia, aggiungereUnFiglioAltrove_loRiassegna) {
    auto a = Nodo::crea();
    auto b = Nodo::crea();
    auto c = Nodo::crea();
    a->aggiungiFiglio(c);
    b->aggiungiFiglio(c);
    EXPECT_TRUE(a->figli().empty());
    ASSERT_EQ(b->figli().size(), 1u);
    EXPECT_EQ(b->figli()[0], c);
    EXPECT_EQ(c->genitore(), b.get());
}

TEST(Gerarchia, figlioTenutoSoloDalGenitore_sopravviveAlPassaggio) {
    auto a = Nodo::crea();
    auto b = Nodo::crea();
    a->aggiungiFiglio(Nodo::crea());
    // Watches the child without keeping it alive. Its one lasting owner is a's list, so a move
    // that dropped it there before b held it would destroy it.
    std::weak_ptr<Nodo> debole = a->figli()[0];
    b->aggiungiFiglio(a->figli()[0]);
    EXPECT_FALSE(debole.expired());
    EXPECT_EQ(debole.lock()->genitore(), b.get());
}

TEST(Gerarchia, percorri_ilNodoEOgniDiscendenteGenitoriPrima) {
    auto r = Nodo::crea();
    r->nome = "r";
    for (const char* n : {"a", "b"}) {
        auto f = Nodo::crea();
        f->nome = n;
        r->aggiungiFiglio(f);
    }
    auto c = Nodo::crea();
    c->nome = "c";
    r->figli()[0]->aggiungiFiglio(c);
    QStringList visti;
    r->percorri([&](Nodo& n) { visti << n.nome; });
    // Depth first: c, the child of a, comes before a's sibling b. Going level by level would give
    // r,a,b,c.
    EXPECT_EQ(visti.join(","), "r,a,c,b");
    EXPECT_EQ(r->cerca("c"), c);
    EXPECT_EQ(r->cerca("z"), nullptr);
}

TEST(Clona, copiaIlSottoalbero_condivideGeometrieEMateriali) {
    auto materiale = Materiale::crea(Qt::green, Qt::white, 0.3);
    auto g = Geometria::sfera(0.5);
    g->impostaMateriali({materiale});
    auto r = Nodo::crea();
    auto f = Nodo::crea(g);
    f->posizione = {1, 2, 3};
    f->nome = "figlio";
    r->aggiungiFiglio(f);

    auto copia = r->clona();
    ASSERT_EQ(copia->figli().size(), 1u);
    const auto& cf = copia->figli()[0];
    // The nodes are new but the geometry is the same object, so changing materials through the
    // copy would show on the original too. Placement belongs to each node, as the move below
    // confirms.
    EXPECT_NE(cf, f);
    EXPECT_EQ(cf->geometria, g);
    EXPECT_EQ(cf->geometria->materiali()[0], materiale);
    EXPECT_EQ(cf->nome, "figlio");
    EXPECT_EQ(cf->genitore(), copia.get());
    cf->posizione = {0, 0, 0};
    EXPECT_EQ(f->posizione, QVector3D(1, 2, 3));
}

TEST(Geometria, sferaDi48Segmenti_unaSolaMeshUnitaria) {
    auto a = Geometria::sfera(0.2);
    auto b = Geometria::sfera(3);
    EXPECT_EQ(a->segmenti(), 48);
    // The radius is not in the vertices: both spheres point to one unit mesh, and adattamento()
    // scales it, here taking (1, 0, 0) to (3, 0, 0).
    EXPECT_EQ(a->triangoli(), b->triangoli());
    atteso(b->adattamento().map(QVector3D(1, 0, 0)), {3, 0, 0});
}

TEST(Geometria, conoCentratoConPuntaInAlto) {
    // Top radius, bottom radius, height. A height of 0.4 about the centre gives y from -0.2 to
    // 0.2.
    auto c = Geometria::cono(0, 0.2, 0.4);
    float minY = 1e9f, maxY = -1e9f, rMax = 0, rCima = 0;
    for (const auto& p : c->triangoli()->posizioni) {
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
        const float r = std::hypot(p.x(), p.z());
        rMax = std::max(rMax, r);
        // Picks out the vertices at the very top. Their radius must be 0, which tells a cone
        // pointing up from one pointing down, since both have the same extremes.
        if (p.y() > 0.19f) rCima = std::max(rCima, r);
    }
    EXPECT_NEAR(minY, -0.2, 1e-6);
    EXPECT_NEAR(maxY, 0.2, 1e-6);
    EXPECT_NEAR(rMax, 0.2, 1e-6);
    EXPECT_NEAR(rCima, 0, 1e-6);
}

TEST(Geometria, capsulaCentrataLungoY_altezzaTotale) {
    // The second argument is the whole height, caps included, so y reaches 0.25. Were the two caps
    // of radius 0.1 added to it, y would reach 0.35.
    auto c = Geometria::capsula(0.1, 0.5);
    float minY = 1e9f, maxY = -1e9f, rMax = 0;
    for (const auto& p : c->triangoli()->posizioni) {
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
        rMax = std::max(rMax, std::hypot(p.x(), p.z()));
    }
    EXPECT_NEAR(minY, -0.25, 1e-6);
    EXPECT_NEAR(maxY, 0.25, 1e-6);
    EXPECT_NEAR(rMax, 0.1, 1e-6);
}

TEST(Geometria, meshConPiuMateriali_unMaterialePerParteInOrdine) {
    auto dati = std::make_shared<DatiMesh>();
    dati->posizioni = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    dati->normali = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // Three parts index the same three vertices, one more part than there are materials.
    dati->parti = {{{0, 1, 2}}, {{0, 2, 1}}, {{1, 2, 0}}};
    auto g = Geometria::mesh(dati);
    auto rosso = Materiale::crea(Qt::red, Qt::black, 0.1);
    auto blu = Materiale::crea(Qt::blue, Qt::black, 0.1);
    rosso->nome = "rosso";
    g->impostaMateriali({rosso, blu});
    // The mesh keeps the very data it was given, without copying it.
    EXPECT_EQ(g->triangoli(), dati);
    EXPECT_EQ(g->materialePerParte(0), rosso);
    EXPECT_EQ(g->materialePerParte(1), blu);
    // Past the end of the list the choice returns to the first material instead of reading out of
    // bounds.
    EXPECT_EQ(g->materialePerParte(2), rosso);
}

TEST(Scena, nuova_sfondoTrasparenteERadiceVuota) {
    auto s = Scena::crea();
    EXPECT_EQ(s->sfondo.alpha(), 0);
    EXPECT_TRUE(s->radice()->figli().empty());
}

}  // namespace
}  // namespace ciarlino
