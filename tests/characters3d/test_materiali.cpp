/*
 * Checks that the materials named in an OBJ part are swapped for the shared palette materials. A
 * part is loaded into a node tree, applicaMateriali walks the tree and replaces the names it
 * recognises, and a callback collects a log line for those it does not. Replaced materials are
 * compared by pointer, so an equal copy would fail.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "characters3d/caricatore_personaggi.h"
#include "characters3d/materiali_personaggi.h"
#include "characters3d/tavolozza.h"

namespace ciarlino {
namespace {

QString obj(const char* nome) {
    return QStringLiteral(CIARLINO_DATI_TEST "/personaggi/obj/") + QLatin1String(nome);
}

// Pairs two tables by position: entry i of vociTavolozza() describes material i of
// mappaMateriali(), so both must keep the same order. An unknown key records a failure and gives
// null, so a caller that reads fields needs a key the palette has.
std::shared_ptr<Materiale> daTavolozza(const char* chiave) {
    const auto voci = vociTavolozza();
    for (std::size_t i = 0; i < voci.size(); ++i) {
        if (QLatin1String(voci[i].chiave) == QLatin1String(chiave)) return mappaMateriali()[i];
    }
    ADD_FAILURE() << chiave;
    return nullptr;
}

TEST(Materiali, palette_hasOneBlinnMaterialPerKeyWithItsValues) {
    const auto& m = mappaMateriali();
    ASSERT_EQ(m.size(), 29u);
    const auto pelle = daTavolozza("pelle");
    // The tolerance covers QColor's 16-bit channels, whose steps are about 1.5e-5.
    EXPECT_NEAR(pelle->diffuso.redF(), 0.4, 1e-4);
    EXPECT_NEAR(pelle->diffuso.greenF(), 0.76, 1e-4);
    EXPECT_NEAR(pelle->diffuso.blueF(), 0.18, 1e-4);
    EXPECT_NEAR(pelle->speculare.redF(), 0.3, 1e-4);
    EXPECT_NEAR(pelle->speculare.blueF(), 0.3, 1e-4);
    EXPECT_NEAR(pelle->lucentezza, 0.25, 1e-6);
    EXPECT_EQ(pelle->diffuso.alphaF(), 1.0);
    const auto visiera = daTavolozza("visiera");
    EXPECT_NEAR(visiera->speculare.greenF(), 1.0, 1e-4);
    EXPECT_NEAR(visiera->lucentezza, 0.9, 1e-6);
    // Same values, two materials.
    EXPECT_NE(daTavolozza("spine"), daTavolozza("accento"));
    EXPECT_EQ(daTavolozza("spine")->diffuso, daTavolozza("accento")->diffuso);
    // The same address on a second call: the table is built once and handed out by reference,
    // which pointer comparisons elsewhere rely on.
    EXPECT_EQ(&mappaMateriali(), &m);
}

TEST(Materiali, threeNamedMaterials_becomeTheirPaletteMaterialsInOrder) {
    auto nodo = caricaParte(obj("cubo.obj"), "cubo");
    ASSERT_TRUE(nodo);
    QStringList righe;
    applicaMateriali(*nodo, [&](const QString& r) { righe << r; });
    ASSERT_EQ(nodo->figli().size(), 1u);
    const auto& materiali = nodo->figli()[0]->geometria->materiali();
    ASSERT_EQ(materiali.size(), 3u);
    // The file's names only contain the keys: la_pelle_verde gives pelle, occhio_nero.001 gives
    // nero and metallo2 gives metallo.
    EXPECT_EQ(materiali[0], daTavolozza("pelle"));
    EXPECT_EQ(materiali[1], daTavolozza("nero"));
    EXPECT_EQ(materiali[2], daTavolozza("metallo"));
    EXPECT_TRUE(righe.isEmpty());
}

TEST(Materiali, unnamedAndCapitalised_keepTheirFileMaterialAndAreLogged) {
    auto nodo = caricaParte(obj("varie.obj"), "varie");
    ASSERT_TRUE(nodo);
    ASSERT_EQ(nodo->figli().size(), 2u);
    // Copies of the lists, not references, so that they still show the state before
    // applicaMateriali runs.
    const auto primaSenzaNome = nodo->figli()[0]->geometria->materiali();
    const auto primaPelo = nodo->figli()[1]->geometria->materiali();
    QStringList righe;
    applicaMateriali(*nodo, [&](const QString& r) { righe << r; });
    EXPECT_EQ(nodo->figli()[0]->geometria->materiali(), primaSenzaNome);
    EXPECT_EQ(nodo->figli()[1]->geometria->materiali(), primaPelo);
    EXPECT_NEAR(primaPelo[0]->diffuso.redF(), 0.7, 1e-4);  // the file's own colour
    EXPECT_EQ(righe, (QStringList{"materiale non riconosciuto: (senza nome)",
                                  "materiale non riconosciuto: Pelo_chiaro"}));
}

// The geometry sits two levels below the inner group: the loaded part's root, then its object. The
// walk has to go through nodes with a null geometry without reading it.
TEST(Materiali, groupsWithoutGeometry_arePassedOver) {
    auto gruppo = Nodo::crea();
    auto interno = Nodo::crea();
    interno->aggiungiFiglio(caricaParte(obj("cubo.obj"), "cubo"));
    gruppo->aggiungiFiglio(interno);
    QStringList righe;
    applicaMateriali(*gruppo, [&](const QString& r) { righe << r; });
    EXPECT_FALSE(gruppo->geometria);
    EXPECT_FALSE(interno->geometria);
    EXPECT_EQ(interno->figli()[0]->figli()[0]->geometria->materiali()[0], daTavolozza("pelle"));
    EXPECT_TRUE(righe.isEmpty());
}

TEST(Materiali, twoCharacters_shareTheVeryInstanceOfAKey) {
    CaricatorePersonaggi caricatore(QStringLiteral(CIARLINO_DATI_TEST "/personaggi"), {});
    const auto tre = caricatore.carica("tre");
    const auto rig = caricatore.carica("rig");
    // Both must be loaded before at() is called on their nodes; the two pointers also keep alive
    // the lists referred to below.
    ASSERT_TRUE(tre && rig);
    const auto& a = tre->nodi.at("corpo")->figli()[0]->geometria->materiali();
    const auto& b = rig->nodi.at("gamba_as")->figli()[0]->geometria->materiali();
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0], daTavolozza("bianco"));
    EXPECT_EQ(a[0], b[0]);
}

}  // namespace
}  // namespace ciarlino
