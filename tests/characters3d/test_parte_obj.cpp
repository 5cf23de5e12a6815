/*
 * Reads small OBJ fixtures and checks the plain data that comes out: objects, their materials,
 * vertices, and pieces that tie a run of triangle indices to one material. The cube serves for
 * geometry, with normals the reader has to work out itself; the others cover given normals, absent
 * materials and files that cannot be used.
 */
#include <gtest/gtest.h>

#include <QVector3D>
#include <map>
#include <set>

#include "characters3d/parte_obj.h"

namespace ciarlino {
namespace {

QString fixture(const char* nome) {
    return QStringLiteral(CIARLINO_DATI_TEST "/personaggi/obj/") + QLatin1String(nome);
}

QVector3D v(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

TEST(ParteObj, cube_hasThreeMaterialsInFileOrderWithTheirLibraryColours) {
    const auto parte = leggiParteObj(fixture("cubo.obj"));
    ASSERT_TRUE(parte);
    ASSERT_EQ(parte->oggetti.size(), 1u);
    const OggettoObj& o = parte->oggetti[0];
    EXPECT_EQ(o.nome, "cubo");
    ASSERT_EQ(o.materiali.size(), 3u);
    EXPECT_EQ(o.materiali[0].nome, "la_pelle_verde");
    EXPECT_EQ(o.materiali[1].nome, "occhio_nero.001");
    EXPECT_EQ(o.materiali[2].nome, "metallo2");
    EXPECT_FLOAT_EQ(o.materiali[0].diffuso[1], 0.9f);
    EXPECT_FLOAT_EQ(o.materiali[0].lucentezza, 64.0f);
    ASSERT_EQ(o.pezzi.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // A piece refers to its material by index into the object's own list, so the order of that
        // list has to match the pieces.
        EXPECT_EQ(o.pezzi[i].materiale, static_cast<int>(i));
        EXPECT_EQ(o.pezzi[i].indici.size(), 12u);  // two quads, four triangles
    }
}

TEST(ParteObj, missingNormals_pointOutOfTheCubeAndTrianglesWindOutwards) {
    const auto parte = leggiParteObj(fixture("cubo.obj"));
    ASSERT_TRUE(parte);
    const OggettoObj& o = parte->oggetti[0];
    for (const VerticeObj& ve : o.vertici) {
        const QVector3D n = v(ve.normale);
        EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
        // The cube surrounds the origin with corners at 0.5, so a position also points outwards. A
        // flat face normal would give exactly 0.5 and fail; the averaged one gives 1.5 / √3.
        EXPECT_GT(QVector3D::dotProduct(n, v(ve.posizione)), 0.5f);  // corner normals: 0.866
    }
    for (const PezzoObj& p : o.pezzi) {
        for (std::size_t t = 0; t < p.indici.size(); t += 3) {
            const QVector3D a = v(o.vertici[p.indici[t]].posizione);
            const QVector3D b = v(o.vertici[p.indici[t + 1]].posizione);
            const QVector3D c = v(o.vertici[p.indici[t + 2]].posizione);
            // The cross product follows the winding, so a positive product with the triangle's
            // centre means counter-clockwise seen from outside.
            const QVector3D n = QVector3D::crossProduct(b - a, c - a);
            EXPECT_GT(QVector3D::dotProduct(n, (a + b + c) / 3), 0.0f);
        }
    }
}

TEST(ParteObj, cube_isAClosedShell) {
    const auto parte = leggiParteObj(fixture("cubo.obj"));
    ASSERT_TRUE(parte);
    const OggettoObj& o = parte->oggetti[0];
    // Counts directed edges by vertex index: triangle 0, 1, 2 adds 0→1, 1→2 and 2→0. Indices
    // suffice because the cube's faces share their corners; vertices split between materials would
    // look like open borders.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> lati;
    for (const PezzoObj& p : o.pezzi) {
        for (std::size_t t = 0; t < p.indici.size(); t += 3) {
            for (int k = 0; k < 3; ++k) {
                ++lati[{p.indici[t + k], p.indici[t + (k + 1) % 3]}];
            }
        }
    }
    for (const auto& [lato, n] : lati) {
        EXPECT_EQ(n, 1);
        // The neighbour must run the edge the other way. A flipped triangle would repeat a
        // direction, giving a count of 2, and leave its reverse missing.
        EXPECT_EQ(lati.count({lato.second, lato.first}), 1u);
    }
}

TEST(ParteObj, givenNormals_areKeptAndFacesWithoutMaterialGetAnUnnamedOne) {
    const auto parte = leggiParteObj(fixture("varie.obj"));
    ASSERT_TRUE(parte);
    ASSERT_EQ(parte->oggetti.size(), 2u);
    const OggettoObj& primo = parte->oggetti[0];
    ASSERT_EQ(primo.materiali.size(), 1u);
    // The name is optional: faces without a material still get an entry, told apart by having no
    // name, so that their piece has something to refer to.
    EXPECT_FALSE(primo.materiali[0].nome);
    EXPECT_EQ(primo.vertici.size(), 3u);
    const OggettoObj& secondo = parte->oggetti[1];
    ASSERT_EQ(secondo.materiali.size(), 1u);
    EXPECT_EQ(secondo.materiali[0].nome, "Pelo_chiaro");
    for (const VerticeObj& ve : secondo.vertici) EXPECT_EQ(v(ve.normale), QVector3D(0, 0, 1));
}

TEST(ParteObj, missingMaterialLibrary_stillLoadsWithTheNamedMaterial) {
    const auto parte = leggiParteObj(fixture("senza_mtl.obj"));
    ASSERT_TRUE(parte);
    ASSERT_EQ(parte->oggetti.size(), 1u);
    // A library that cannot be found costs the colours, not the part: the object keeps one
    // material entry.
    ASSERT_EQ(parte->oggetti[0].materiali.size(), 1u);
}

TEST(ParteObj, unusableFiles_giveNothing) {
    for (const char* nome : {"assente.obj", "rotto.obj", "vuoto.obj", ""}) {
        // Failure comes back as a false result, not as an exception or a part with no objects, so
        // callers have one thing to test.
        EXPECT_FALSE(leggiParteObj(fixture(nome))) << nome;
    }
}

}  // namespace
}  // namespace ciarlino
