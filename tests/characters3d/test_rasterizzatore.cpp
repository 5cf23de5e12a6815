#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "characters3d/geometria.h"
#include "characters3d/luce.h"
#include "characters3d/render/lista_disegno.h"
#include "characters3d/render/rasterizzatore.h"
#include "characters3d/scena.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

// ---- Coverage: the raster rules on bare triangles ----

using Triangolo = std::array<QPointF, 3>;

// How many of the triangles cover each sample of a w × h image.
std::vector<int> conteggi(const std::vector<Triangolo>& triangoli, QSize pixel) {
    std::vector<int> n(std::size_t(pixel.width() * pixel.height()) * 4, 0);
    for (const auto& t : triangoli) {
        const auto m = Rasterizzatore::copertura(t[0], t[1], t[2], pixel);
        for (std::size_t i = 0; i < m.size(); ++i)
            for (std::size_t s = 0; s < 4; ++s) n[i * 4 + s] += (m[i] >> s) & 1;
    }
    return n;
}

struct CasoMaglia {
    const char* nome;
    std::vector<Triangolo> triangoli;  // tiling the whole image and beyond
};

// A grid of quads over the image and past its edges, each split along a diagonal, with its
// inner corners moved by `scosta` (pixels) at random or put on samples and pixel centres.
std::vector<Triangolo> griglia(int passo, double scosta, bool suiCampioni, bool alterna) {
    const int w = 24, h = 16;
    std::mt19937 caso(7);
    std::uniform_real_distribution<double> d(-scosta, scosta);
    std::vector<std::vector<QPointF>> p;
    for (int j = -1; j * passo <= h + passo; ++j) {
        p.emplace_back();
        for (int i = -1; i * passo <= w + passo; ++i) {
            QPointF q(i * passo, j * passo);
            if (suiCampioni) q += QPointF(0.375 + (i % 2) * 0.25, 0.125 + (j % 3) * 0.25);
            else q += QPointF(d(caso), d(caso));
            p.back().push_back(q);
        }
    }
    std::vector<Triangolo> t;
    for (std::size_t j = 0; j + 1 < p.size(); ++j)
        for (std::size_t i = 0; i + 1 < p[j].size(); ++i) {
            const QPointF a = p[j][i], b = p[j][i + 1], c = p[j + 1][i], e = p[j + 1][i + 1];
            if (alterna && (i + j) % 2) {
                t.push_back({a, b, c});
                t.push_back({b, e, c});
            } else {
                t.push_back({a, b, e});
                t.push_back({a, c, e});  // wound the other way: either winding is covered
            }
        }
    return t;
}

// A fan of thin triangles round a centre placed on a sample.
std::vector<Triangolo> ventaglio() {
    const QPointF centro(12.375, 8.125);
    std::vector<Triangolo> t;
    const int n = 37;
    auto bordo = [&](int k) {
        const double a = 2 * M_PI * k / n;
        return centro + QPointF(30 * std::cos(a), 30 * std::sin(a));
    };
    for (int k = 0; k < n; ++k) t.push_back({centro, bordo(k), bordo(k + 1)});
    return t;
}

class Maglia : public ::testing::TestWithParam<CasoMaglia> {};

// Triangles that share edges cover every sample once: no cracks, no doubles.
TEST_P(Maglia, latiCondivisi_ogniCampioneUnaVolta) {
    const QSize pixel(24, 16);
    const auto n = conteggi(GetParam().triangoli, pixel);
    int zero = 0, doppi = 0;
    for (int c : n) zero += c == 0, doppi += c > 1;
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(doppi, 0);
}

// The same triangles drawn as one flat white shape through a draw list: the renderer's own
// way through each triangle's pixels leaves no sample uncovered, so every pixel is opaque.
TEST_P(Maglia, disegnata_ogniPixelPieno) {
    const QSize pixel(24, 16);
    auto mesh = std::make_shared<DatiMesh>();
    DatiMesh::Parte parte;
    for (const auto& t : GetParam().triangoli)
        for (const QPointF& p : t) {
            parte.indici.push_back(std::uint32_t(mesh->posizioni.size()));
            mesh->posizioni.emplace_back(float(p.x()), float(p.y()), 0.0f);
            mesh->normali.emplace_back(0.0f, 0.0f, 1.0f);
        }
    mesh->parti.push_back(std::move(parte));
    ListaDisegno lista;
    lista.pixel = pixel;
    lista.ortografica = true;
    lista.proiezione.ortho(0, float(pixel.width()), float(pixel.height()), 0, -1, 1);  // y down
    lista.ambiente = {1, 1, 1};
    VoceDisegno voce;
    voce.mesh = mesh;
    voce.normali = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    voce.materiali = {MaterialeLineare{{1, 1, 1}, {}, 0}};
    lista.voci.push_back(voce);
    Rasterizzatore r;
    const QImage img = r.disegna(lista);
    ASSERT_EQ(img.size(), pixel);
    int scoperti = 0;
    for (int y = 0; y < pixel.height(); ++y)
        for (int x = 0; x < pixel.width(); ++x) scoperti += qAlpha(img.pixel(x, y)) != 255;
    EXPECT_EQ(scoperti, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tabella, Maglia,
    ::testing::Values(CasoMaglia{"griglia_intera", griglia(4, 0, false, false)},
                      CasoMaglia{"griglia_scostata", griglia(3, 1.2, false, true)},
                      CasoMaglia{"griglia_minuta", griglia(1, 0.2, false, false)},
                      CasoMaglia{"vertici_sui_campioni", griglia(2, 0, true, true)},
                      CasoMaglia{"ventaglio", ventaglio()}),
    ciarlino::test::NomeDelCaso{});

struct CasoRegola {
    const char* nome;
    QPointF campione;  // a sample position in pixels (y down)
    bool coperto;
};

class Regola : public ::testing::TestWithParam<CasoRegola> {};

// The rectangle x 1.375…3.375, y 1.875…3.875 has samples exactly on each of its edges and
// corners: those on the top and left edges are inside, those on the bottom and right edges
// outside.
TEST_P(Regola, campioniSuiLati_alto_e_sinistra_dentro) {
    const QSize pixel(6, 6);
    const QPointF a(1.375, 1.875), b(3.375, 1.875), c(3.375, 3.875), d(1.375, 3.875);
    const auto n = conteggi({{a, b, c}, {a, c, d}}, pixel);
    const QPointF q = GetParam().campione;
    const int x = int(q.x()), y = int(q.y());
    const QPointF dentro = q - QPointF(x, y);
    int s = -1;
    for (int k = 0; k < 4; ++k)
        if (Rasterizzatore::campioni[std::size_t(k)][0] == int(dentro.x() * 256) &&
            Rasterizzatore::campioni[std::size_t(k)][1] == int(dentro.y() * 256))
            s = k;
    ASSERT_GE(s, 0);
    EXPECT_EQ(n[std::size_t(y * pixel.width() + x) * 4 + std::size_t(s)], GetParam().coperto ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tabella, Regola,
    ::testing::Values(CasoRegola{"sinistra", {1.375, 2.875}, true},
                      CasoRegola{"alto", {2.375, 1.875}, true},
                      CasoRegola{"destra", {3.375, 2.875}, false},
                      CasoRegola{"basso", {2.375, 3.875}, false},
                      CasoRegola{"angolo_alto_sinistra", {1.375, 1.875}, true},
                      CasoRegola{"angolo_basso_destra", {3.375, 3.875}, false},
                      CasoRegola{"interno", {2.125, 2.375}, true}),
    ciarlino::test::NomeDelCaso{});

TEST(Copertura, quattroCampioniAllePosizioniStandard) {
    // A triangle that takes the left half of a pixel covers the two samples left of centre.
    const auto m = Rasterizzatore::copertura({0, -1}, {0.5, -1}, {0.5, 3}, QSize(1, 1));
    const auto n = Rasterizzatore::copertura({0, -1}, {0.5, 3}, {0, 3}, QSize(1, 1));
    EXPECT_EQ(m[0] | n[0], 0b0101);
    EXPECT_EQ(m[0] & n[0], 0);
}

// ---- Drawing: scenes through the draw list ----

struct Fondale {
    std::shared_ptr<Scena> scena = Scena::crea();
    std::shared_ptr<Nodo> camera = Nodo::crea();

    explicit Fondale(double vicino = 0.1, double lontano = 60) {
        camera->camera = std::make_shared<Camera>();
        camera->camera->ortografica = true;
        camera->camera->scalaOrtografica = 1.0;
        camera->camera->zVicino = vicino;
        camera->camera->zLontano = lontano;
        camera->posizione = {0, 0, 5};
        scena->radice()->aggiungiFiglio(camera);
    }
    std::shared_ptr<Nodo> luce(Luce::Tipo tipo, double intensita, QVector3D dove = {}) {
        auto n = Nodo::crea();
        n->luce = Luce::crea(tipo, Qt::white, intensita);
        n->posizione = dove;
        scena->radice()->aggiungiFiglio(n);
        return n;
    }
    std::shared_ptr<Nodo> forma(std::shared_ptr<Geometria> g, QColor diffuso,
                                QColor speculare = Qt::black, double lucentezza = 0.5) {
        g->impostaMateriali({Materiale::crea(diffuso, speculare, lucentezza)});
        auto n = Nodo::crea(std::move(g));
        scena->radice()->aggiungiFiglio(n);
        return n;
    }
    QImage disegna(QSize pixel = {64, 64}, Rasterizzatore::Risoluzione r =
                                               Rasterizzatore::Risoluzione::srgb) {
        Rasterizzatore rast;
        rast.impostaRisoluzione(r);
        return rast.disegna(*scena, *camera, pixel, 1.0);
    }
};

// A quad in the xy plane of half side `mezzo`, facing +z, wound counter-clockwise; or any list
// of corners given in order.
std::shared_ptr<DatiMesh> quadrato(std::array<QVector3D, 4> v, QVector3D normale = {0, 0, 1}) {
    auto m = std::make_shared<DatiMesh>();
    m->posizioni.assign(v.begin(), v.end());
    m->normali.assign(4, normale);
    m->parti.push_back({{0, 1, 2, 0, 2, 3}});
    return m;
}
std::shared_ptr<DatiMesh> quadrato(float mezzo, float z = 0) {
    return quadrato({QVector3D(-mezzo, -mezzo, z), QVector3D(mezzo, -mezzo, z),
                     QVector3D(mezzo, mezzo, z), QVector3D(-mezzo, mezzo, z)});
}

// A unit cube round the origin, each face's triangles turning `antiorario` or not seen from
// outside; or only its front face (towards +z), an open mesh.
std::shared_ptr<DatiMesh> cubo(bool antiorario, bool soloDavanti) {
    auto m = std::make_shared<DatiMesh>();
    for (int i = 0; i < 8; ++i)
        m->posizioni.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    m->normali = m->posizioni;
    for (auto& n : m->normali) n.normalize();
    const std::vector<std::array<std::uint32_t, 4>> facce{{4, 5, 7, 6}, {1, 0, 2, 3}, {5, 1, 3, 7},
                                                          {0, 4, 6, 2}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    DatiMesh::Parte parte;
    for (const auto& f : facce) {
        std::array<std::uint32_t, 6> t{f[0], f[1], f[2], f[0], f[2], f[3]};
        if (!antiorario) std::swap(t[1], t[2]), std::swap(t[4], t[5]);
        parte.indici.insert(parte.indici.end(), t.begin(), t.end());
        if (soloDavanti) break;
    }
    m->parti.push_back(std::move(parte));
    return m;
}

bool premoltiplicato(QRgb c) {
    return qRed(c) <= qAlpha(c) && qGreen(c) <= qAlpha(c) && qBlue(c) <= qAlpha(c);
}

TEST(Rasterizzatore, sfondoTrasparente_bordiSfumatiEPremoltiplicati) {
    Fondale f;
    f.luce(Luce::Tipo::ambiente, 1000);
    f.forma(Geometria::sfera(0.8), QColor(250, 200, 40));
    const QImage img = f.disegna();
    ASSERT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(img.pixel(0, 0), 0u);
    EXPECT_EQ(img.pixel(63, 63), 0u);
    EXPECT_EQ(qAlpha(img.pixel(32, 32)), 255);
    int sfumati = 0, sbagliati = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            sfumati += qAlpha(c) > 0 && qAlpha(c) < 255;
            sbagliati += !premoltiplicato(c);
        }
    EXPECT_EQ(sbagliati, 0);
    // All round the outline, a circle of radius 25.6 pixels.
    EXPECT_GT(sfumati, 100);
    // The same on a coloured background: covered everywhere, the colour where nothing is.
    f.scena->sfondo = QColor(10, 20, 30);
    const QImage pieno = f.disegna();
    EXPECT_EQ(pieno.pixel(0, 0), qRgb(10, 20, 30));
}

// The sRGB colour a component gets when lit by `luce` (in linear light).
int atteso(double srgb, double luce) {
    auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    double l = std::clamp(lin(srgb) * luce, 0.0, 1.0);
    const double s = l < 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return int(std::lround(s * 255));
}

// A flat quad facing the camera, lit: ambient strength plus N·L of each light, in linear
// light; the highlight of a light straight ahead adds its full strength times the specular.
TEST(Rasterizzatore, luci_inLuceLineare) {
    struct Caso {
        const char* nome;
        double ambiente, direzionale, omni;  // strengths (1000 = full)
        double atteso;                       // linear light reaching the diffuse colour
    };
    const Caso casi[] = {{"ambiente", 500, 0, 0, 0.5},
                         {"direzionale_di_fronte", 0, 600, 0, 0.6},
                         // An omni light far off to the side: N·L close to 0.
                         {"omni_di_lato", 200, 0, 1000, 0.2 + 0.0}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Fondale f;
        if (c.ambiente > 0) f.luce(Luce::Tipo::ambiente, c.ambiente);
        if (c.direzionale > 0) f.luce(Luce::Tipo::direzionale, c.direzionale);
        if (c.omni > 0) f.luce(Luce::Tipo::omni, c.omni, {1e6, 0, 0});
        f.forma(Geometria::mesh(quadrato(2)), QColor::fromRgbF(0.8f, 0.5f, 0.2f));
        const QRgb p = f.disegna().pixel(32, 32);
        EXPECT_NEAR(qRed(p), atteso(0.8, c.atteso), 1);
        EXPECT_NEAR(qGreen(p), atteso(0.5, c.atteso), 1);
        EXPECT_NEAR(qBlue(p), atteso(0.2, c.atteso), 1);
    }
    // Head-on with a white specular colour: diffuse plus the whole highlight, clamped.
    Fondale f;
    f.luce(Luce::Tipo::direzionale, 300);
    f.forma(Geometria::mesh(quadrato(2)), QColor::fromRgbF(0.2f, 0.2f, 0.2f), Qt::white, 0.3);
    const QRgb p = f.disegna().pixel(32, 32);
    const double lin02 = std::pow((0.2 + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(qRed(p), atteso(1.0, lin02 * 0.3 + 0.3), 1);
}

// Meshes wound either way, closed or open, show the faces towards the camera: a closed cube
// looks the same whichever way its triangles turn, and its hidden faces are not drawn.
TEST(Rasterizzatore, meshChiuseEAperte_inQualunqueVerso_faccePerLaCamera) {
    auto disegnaCubo = [](bool antiorario, bool soloDavanti, int* triangoli = nullptr) {
        Fondale f;
        f.luce(Luce::Tipo::direzionale, 1000)->angoliEulero = {-0.5f, 0.7f, 0};
        f.forma(Geometria::mesh(cubo(antiorario, soloDavanti)), Qt::white)->angoliEulero = {
            0.3f, 0.4f, 0};
        Rasterizzatore r;
        QImage img = r.disegna(*f.scena, *f.camera, {64, 64});
        if (triangoli) *triangoli = r.triangoliDisegnati();
        return img;
    };
    int triangoli = 0;
    const QImage antiorario = disegnaCubo(true, false, &triangoli), orario = disegnaCubo(false, false);
    EXPECT_EQ(qAlpha(antiorario.pixel(32, 32)), 255);
    EXPECT_EQ(qAlpha(antiorario.pixel(1, 1)), 0);
    EXPECT_EQ(orario, antiorario);
    EXPECT_EQ(triangoli, 6);  // three faces turned to the camera, of six
    for (bool verso : {true, false}) {
        const QImage aperta = disegnaCubo(verso, true);
        EXPECT_EQ(qAlpha(aperta.pixel(32, 32)), 255) << verso;
    }
}

// The nearer of two overlapping shapes shows, whichever is drawn first.
TEST(Rasterizzatore, profondita_vinceIlPiuVicino) {
    for (bool rossoPrima : {true, false}) {
        Fondale f;
        f.luce(Luce::Tipo::ambiente, 1000);
        auto rosso = quadrato(0.5, 0.2f), blu = quadrato(0.8, -0.2f);
        if (rossoPrima) f.forma(Geometria::mesh(rosso), Qt::red);
        f.forma(Geometria::mesh(blu), Qt::blue);
        if (!rossoPrima) f.forma(Geometria::mesh(rosso), Qt::red);
        const QImage img = f.disegna();
        EXPECT_EQ(img.pixel(32, 32), qRgb(255, 0, 0)) << rossoPrima;
        EXPECT_EQ(img.pixel(32, 8), qRgb(0, 0, 255)) << rossoPrima;
    }
}

// A small quad drawn after a large one that covers all of it (both stand at the origin, so the
// list keeps their order): wholly behind, it shows nowhere; leaning through the large one, its
// nearer side shows and its farther side does not.
TEST(Rasterizzatore, profondita_dietroUnaFormaGiaDisegnata) {
    struct Caso {
        const char* nome;
        float zSinistra, zDestra;  // of the small quad's sides
        bool bluASinistra, bluADestra;
    };
    for (const Caso& c : {Caso{"dietro", -0.2f, -0.2f, false, false},
                          Caso{"attraverso", 0.3f, -0.32f, true, false}}) {
        SCOPED_TRACE(c.nome);
        Fondale f;
        f.luce(Luce::Tipo::ambiente, 1000);
        f.forma(Geometria::mesh(quadrato(0.8f)), Qt::red);
        f.forma(Geometria::mesh(quadrato({QVector3D(-0.4f, -0.4f, c.zSinistra),
                                          QVector3D(0.4f, -0.4f, c.zDestra),
                                          QVector3D(0.4f, 0.4f, c.zDestra),
                                          QVector3D(-0.4f, 0.4f, c.zSinistra)})),
                Qt::blue);
        const QImage img = f.disegna();
        const QRgb rosso = qRgb(255, 0, 0), blu = qRgb(0, 0, 255);
        EXPECT_EQ(img.pixel(22, 32), c.bluASinistra ? blu : rosso);
        EXPECT_EQ(img.pixel(42, 32), c.bluADestra ? blu : rosso);
    }
}

// Drawn into a part of the image only, every pixel inside it is what the whole drawing has
// there and every pixel outside it is background: parts inside, across the edges, of one
// pixel, beyond the image, on a coloured background and again with the same kept buffers.
TEST(Rasterizzatore, parte_dentroComeIntera_fuoriSfondo) {
    struct Caso {
        const char* nome;
        QRect parte;
    };
    const QSize pixel(64, 48);
    for (QColor sfondo : {QColor(Qt::transparent), QColor(20, 40, 60)}) {
        Fondale f;
        f.scena->sfondo = sfondo;
        f.luce(Luce::Tipo::ambiente, 300);
        f.luce(Luce::Tipo::omni, 900, {2, 2, 4});
        f.forma(Geometria::sfera(0.6), QColor(200, 120, 40), Qt::white);
        auto davanti = f.forma(Geometria::sfera(0.3), QColor(40, 160, 90));
        davanti->posizione = {0.35f, -0.2f, 0.5f};
        const QImage intera = f.disegna(pixel);
        const QRgb fondo = qPremultiply(sfondo.rgba());
        Rasterizzatore r;
        for (const Caso& c : {Caso{"dentro", QRect(20, 10, 17, 9)},
                              Caso{"oltre il lato destro", QRect(40, -5, 40, 30)},
                              Caso{"un pixel", QRect(30, 24, 1, 1)},
                              Caso{"intera", QRect(QPoint(0, 0), pixel)},
                              Caso{"fuori", QRect(70, 0, 10, 10)},
                              Caso{"dentro di nuovo", QRect(5, 30, 50, 12)}}) {
            SCOPED_TRACE(c.nome);
            const QImage img = r.disegna(*f.scena, *f.camera, pixel, 1.0, c.parte);
            ASSERT_EQ(img.size(), pixel);
            int diversi = 0;
            for (int y = 0; y < pixel.height(); ++y)
                for (int x = 0; x < pixel.width(); ++x)
                    diversi += img.pixel(x, y) != (c.parte.contains(x, y) ? intera.pixel(x, y) : fondo);
            EXPECT_EQ(diversi, 0);
        }
    }
}

// A quad leaning back from the camera through the near and the far plane shows only between
// them: the camera at z 5 sees depths 1 to 9, the quad runs from z 6 (before the near plane)
// at the bottom to z −6 (beyond the far one) at the top.
TEST(Rasterizzatore, pianiVicinoELontano_taglianoIlTriangolo) {
    Fondale f(1, 9);
    f.luce(Luce::Tipo::ambiente, 1000);
    f.forma(Geometria::mesh(quadrato({QVector3D(-1, -1, 6), QVector3D(1, -1, 6),
                                      QVector3D(1, 1, -6), QVector3D(-1, 1, -6)})),
            Qt::white);
    const QImage img = f.disegna({64, 64});
    // Depth along the quad: z = 6 − 12·(y + 1)/2, seen from 5: 5 − z. Near (1) at y ≈ −0.67,
    // far (9) at y ≈ 0.67; rows 64·(1 − y)/2.
    auto riga = [](double y) { return int(64 * (1 - y) / 2); };
    EXPECT_EQ(qAlpha(img.pixel(32, riga(-0.85))), 0);
    EXPECT_EQ(qAlpha(img.pixel(32, riga(-0.5))), 255);
    EXPECT_EQ(qAlpha(img.pixel(32, riga(0.5))), 255);
    EXPECT_EQ(qAlpha(img.pixel(32, riga(0.85))), 0);
}

// Averaged in linear light, an edge between two colours comes out brighter than averaged as
// sRGB values; where the samples agree, and in coverage, the two are the same.
TEST(Rasterizzatore, risoluzioni_ugualiDoveTuttiICampioniConcordano) {
    Fondale f;
    f.scena->sfondo = Qt::black;
    f.luce(Luce::Tipo::ambiente, 700);
    f.forma(Geometria::sfera(0.8), QColor(40, 200, 90));
    const QImage s = f.disegna({64, 64}, Rasterizzatore::Risoluzione::srgb);
    const QImage l = f.disegna({64, 64}, Rasterizzatore::Risoluzione::lineare);
    EXPECT_EQ(s.pixel(32, 32), l.pixel(32, 32));
    EXPECT_EQ(l.pixel(0, 0), qRgb(0, 0, 0));
    int diversi = 0, sbagliati = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            diversi += s.pixel(x, y) != l.pixel(x, y);
            EXPECT_GE(qGreen(l.pixel(x, y)), qGreen(s.pixel(x, y)));
            sbagliati += !premoltiplicato(l.pixel(x, y));
            EXPECT_EQ(qAlpha(s.pixel(x, y)), qAlpha(l.pixel(x, y)));
        }
    EXPECT_GT(diversi, 0);
    EXPECT_EQ(sbagliati, 0);
}

// Vertices that fall nowhere (not a number, infinitely far, at w = 0 of a perspective camera)
// take their triangles with them and nothing else.
TEST(Rasterizzatore, verticiImpossibili_soloILoroTriangoliSpariscono) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (bool prospettiva : {false, true}) {
        SCOPED_TRACE(prospettiva);
        Fondale f;
        f.camera->camera->ortografica = !prospettiva;
        f.luce(Luce::Tipo::ambiente, 1000);
        auto m = quadrato(0.5);  // a sound quad in the middle
        for (QVector3D strano : {QVector3D(nan, 0, 0), QVector3D(inf, 1, 0), QVector3D(0, -inf, 0),
                                 QVector3D(1e30f, 1e30f, 0), QVector3D(0, 0, 5)}) {
            const auto k = std::uint32_t(m->posizioni.size());
            m->posizioni.insert(m->posizioni.end(), {strano, {0.9f, 0.9f, 0}, {0.8f, 0.9f, 0}});
            m->normali.insert(m->normali.end(), {{nan, 0, 0}, {0, 0, 1}, {0, 0, 1}});
            m->parti[0].indici.insert(m->parti[0].indici.end(), {k, k + 1, k + 2});
        }
        f.forma(Geometria::mesh(m), Qt::white);
        const QImage img = f.disegna();
        EXPECT_EQ(img.pixel(32, 32), qRgb(255, 255, 255));
        EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0);
    }
}

// The buffers are kept from frame to frame: a frame with less in it leaves nothing behind.
TEST(Rasterizzatore, fotogrammiSuccessivi_nienteResiduo) {
    Fondale f;
    f.luce(Luce::Tipo::ambiente, 1000);
    auto forma = f.forma(Geometria::sfera(0.5), Qt::white);
    Rasterizzatore r;
    const QImage primo = r.disegna(*f.scena, *f.camera, {64, 64});
    forma->posizione = {0.5f, 0.5f, 0};
    r.disegna(*f.scena, *f.camera, {64, 64});
    forma->posizione = {};
    EXPECT_EQ(r.disegna(*f.scena, *f.camera, {64, 64}), primo);
    EXPECT_TRUE(r.disegna(*f.scena, *f.camera, {0, 10}).isNull());
}

// The rasteriser draws into images it drew before once nobody else holds them: those still
// held, however many, keep what they showed, and each new frame shows only its own shapes.
TEST(Rasterizzatore, immaginiTenute_nonCambianoDopo) {
    Fondale f;
    f.luce(Luce::Tipo::ambiente, 1000);
    auto forma = f.forma(Geometria::sfera(0.4), Qt::white);
    const std::array<QVector3D, 5> dove{QVector3D(-0.5f, 0.4f, 0), QVector3D(0.5f, -0.4f, 0),
                                        QVector3D(0, 0, 0), QVector3D(-0.5f, -0.5f, 0),
                                        QVector3D(0.6f, 0.6f, 0)};
    std::vector<QImage> attese;
    for (const QVector3D& p : dove) {
        forma->posizione = p;
        attese.push_back(f.disegna());
    }
    Rasterizzatore r;
    std::vector<QImage> tenute;
    for (int giro = 0; giro < 3; ++giro) {
        for (std::size_t i = 0; i < dove.size(); ++i) {
            forma->posizione = dove[i];
            QImage img = r.disegna(*f.scena, *f.camera, {64, 64});
            EXPECT_EQ(img, attese[i]) << "frame " << i << " of round " << giro;
            // Held: the first image, every other one of the second round, none of the third.
            if ((giro == 0 && i == 0) || (giro == 1 && i % 2 == 0)) tenute.push_back(img);
        }
    }
    ASSERT_EQ(tenute.size(), 4u);
    EXPECT_EQ(tenute[0], attese[0]);
    for (std::size_t k = 1; k < tenute.size(); ++k) EXPECT_EQ(tenute[k], attese[(k - 1) * 2]);
}

// A frame on another background leaves none of the previous one behind.
TEST(Rasterizzatore, altroSfondo_nienteDelPrecedente) {
    Fondale f;
    f.luce(Luce::Tipo::ambiente, 1000);
    f.forma(Geometria::sfera(0.4), Qt::white);
    ListaDisegno lista = componiLista(*f.scena, *f.camera, {64, 64});
    Rasterizzatore r;
    lista.sfondo = Qt::red;
    const QImage rosso = Rasterizzatore().disegna(lista);
    lista.sfondo = Qt::transparent;
    const QImage trasparente = Rasterizzatore().disegna(lista);
    for (int giro = 0; giro < 2; ++giro) {
        lista.sfondo = Qt::red;
        EXPECT_EQ(r.disegna(lista), rosso);
        lista.sfondo = Qt::transparent;
        EXPECT_EQ(r.disegna(lista), trasparente);
    }
}

}  // namespace
}  // namespace ciarlino
