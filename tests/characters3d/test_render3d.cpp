#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <array>
#include <utility>
#include <vector>

#include "characters3d/dino_semplice.h"
#include "characters3d/geometria.h"
#include "characters3d/luce.h"
#include "characters3d/render/renderizzatore.h"
#include "characters3d/scena.h"
#include "characters3d/vista/dino_3d_view.h"

namespace ciarlino {
namespace {

// The overlay around the box, in points, at a device pixel ratio of 2.
const QSizeF tela(400, 260);
const QRectF scatola(100.25, 40, 165, 112.2);
constexpr double rapporto = 2.0;

Renderizzatore3D* renderizzatore() {
    auto* r = Renderizzatore3D::condiviso();
    EXPECT_NE(r, nullptr) << Renderizzatore3D::motivo().toStdString();
    return r;
}

// A frame of the host as the scene paints it, in device pixels.
QImage fotogramma(Dino3DView& vista, double t, const char* nome) {
    QImage immagine((tela * rapporto).toSize(), QImage::Format_ARGB32_Premultiplied);
    immagine.setDevicePixelRatio(rapporto);
    immagine.fill(Qt::transparent);
    {
        QPainter p(&immagine);
        vista.disegna(p, scatola, t);
    }
    const QString cartella = qEnvironmentVariable("CIARLINO_IMMAGINI_TEST");
    if (!cartella.isEmpty()) immagine.save(QDir(cartella).filePath(QString(nome) + ".png"));
    return immagine;
}

QRect scatolaInPixel() {
    return QRectF(scatola.topLeft() * rapporto, scatola.size() * rapporto).toAlignedRect();
}

bool verde(QRgb c) {
    return qAlpha(c) == 255 && qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 20;
}

bool rosa(QRgb c) {
    return qAlpha(c) == 255 && qRed(c) > 200 && qGreen(c) < 170 && qBlue(c) > 110 && qBlue(c) < 200;
}

// The mean x of the pixels that pass `prova` (−1 when there are none).
double xMedio(const QImage& img, bool (*prova)(QRgb)) {
    double somma = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (prova(img.pixel(x, y))) {
                somma += x;
                ++n;
            }
    return n ? somma / n : -1;
}

TEST(Render3D, dinoARiposo_angoliTrasparentiCorpoVerdeDentroLaScatola) {
    auto* r = renderizzatore();
    ASSERT_NE(r, nullptr);
    Dino3DView vista(QStringLiteral("dino"), {}, r);
    const QImage img = fotogramma(vista, 0.0, "riposo");
    const QRect box = scatolaInPixel();
    for (QPoint angolo : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        EXPECT_EQ(qAlpha(img.pixel(angolo)), 0) << angolo.x() << "," << angolo.y();
    int fuori = 0, verdi = 0, nonPremoltiplicati = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qAlpha(c) > 0 && !box.contains(x, y)) ++fuori;
            if (verde(c)) ++verdi;
            if (qRed(c) > qAlpha(c) || qGreen(c) > qAlpha(c) || qBlue(c) > qAlpha(c))
                ++nonPremoltiplicati;
        }
    }
    EXPECT_EQ(fuori, 0);
    EXPECT_EQ(nonPremoltiplicati, 0);
    // The body, head and tail fill a good part of the box.
    EXPECT_GT(verdi, box.width() * box.height() / 5);
}

TEST(Render3D, versoEntrata_muso_a_sinistra_versoUscita_a_destra) {
    auto* r = renderizzatore();
    ASSERT_NE(r, nullptr);
    Dino3DView vista(QStringLiteral("dino"), {}, r);
    const double centro = scatolaInPixel().center().x();
    const QImage entrata = fotogramma(vista, 0.0, "entrata");
    // The near cheek sits by the snout: left of the middle while facing in...
    const double guanciaEntrata = xMedio(entrata, rosa);
    ASSERT_GT(guanciaEntrata, 0);
    EXPECT_LT(guanciaEntrata, centro - 40);
    // ...and the cream belly shows, the side that faces the viewer.
    auto crema = [](QRgb c) {
        return qAlpha(c) == 255 && qRed(c) > 220 && qGreen(c) > 200 && qBlue(c) < 190 &&
               qBlue(c) > 100;
    };
    EXPECT_GT(xMedio(entrata, crema), 0);

    vista.cambia(Segnale::camminando, true, 0.5);
    vista.cambia(Segnale::uscita, true, 0.5);
    const QImage uscita = fotogramma(vista, 0.8, "uscita");
    const double guanciaUscita = xMedio(uscita, rosa);
    ASSERT_GT(guanciaUscita, 0);
    EXPECT_GT(guanciaUscita, centro + 40);
}

TEST(Render3D, quattroCampioni_bordiSfumati) {
    auto* r = renderizzatore();
    ASSERT_NE(r, nullptr);
    auto dino = DinoSemplice::crea();
    dino->scena()->avanza(0);
    auto sfumati = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int a = qAlpha(img.pixel(x, y));
                if (a > 0 && a < 255) ++n;
            }
        return n;
    };
    const QImage uno = r->disegna(*dino->scena(), *dino->camera(), {330, 224}, 2.0, 1);
    ASSERT_FALSE(uno.isNull());
    EXPECT_EQ(sfumati(uno), 0);
    const QImage quattro = r->disegna(*dino->scena(), *dino->camera(), {330, 224}, 2.0, 4);
    EXPECT_EQ(r->campioniOttenuti(), 4);
    // Along the whole outline, not in a few places.
    EXPECT_GT(sfumati(quattro), 300);
    EXPECT_EQ(quattro.size(), QSize(330, 224));
    EXPECT_EQ(quattro.devicePixelRatio(), 2.0);
}

// Within one slot of the figure's frame rate the last image is drawn again, moved with the box;
// a new slot, a flag change or a new size draws a new one.
TEST(Render3D, host_ridisegnaSoloANuovaFasciaCambioODimensione) {
    auto* r = renderizzatore();
    ASSERT_NE(r, nullptr);
    Dino3DView vista(QStringLiteral("dino"), {}, r);
    const double passo = 1.0 / Dino3DView::fotogrammiAlSecondo;
    const QImage prima = fotogramma(vista, 0.0, "fascia-0");
    const QImage ripetuta = fotogramma(vista, passo * 0.6, "fascia-0-ripetuta");
    EXPECT_EQ(vista.immaginiDisegnate(), 1);
    EXPECT_EQ(prima, ripetuta);
    fotogramma(vista, passo * 1.2, "fascia-1");
    EXPECT_EQ(vista.immaginiDisegnate(), 2);
    vista.cambia(Segnale::guarda, true, passo * 1.3);
    fotogramma(vista, passo * 1.4, "fascia-1-guarda");
    EXPECT_EQ(vista.immaginiDisegnate(), 3);
    QImage piccola(200, 130, QImage::Format_ARGB32_Premultiplied);
    piccola.fill(Qt::transparent);
    {
        QPainter p(&piccola);
        vista.disegna(p, QRectF(10, 10, 100, 68), passo * 1.5);
    }
    EXPECT_EQ(vista.immaginiDisegnate(), 4);
}

// A unit cube round the origin, each face's triangles turning `antiorario` or not seen from
// outside; or only its front face (towards +z), an open mesh.
std::shared_ptr<DatiMesh> cubo(bool antiorario, bool soloDavanti) {
    auto m = std::make_shared<DatiMesh>();
    for (int i = 0; i < 8; ++i)
        m->posizioni.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    m->normali = m->posizioni;
    for (auto& n : m->normali) n.normalize();
    // Counter-clockwise seen from outside.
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

// Meshes wound either way, closed or open, show the faces towards the camera: a closed cube
// looks the same whichever way its triangles turn.
TEST(Render3D, meshChiuseEAperte_inQualunqueVerso_faccePerLaCamera) {
    auto* r = renderizzatore();
    ASSERT_NE(r, nullptr);
    auto disegnaCubo = [&](bool antiorario, bool soloDavanti) {
        auto scena = Scena::crea();
        auto camera = Nodo::crea();
        camera->camera = std::make_shared<Camera>();
        camera->camera->ortografica = true;
        camera->camera->scalaOrtografica = 1.0;
        camera->posizione = {0, 0, 5};
        scena->radice()->aggiungiFiglio(camera);
        auto luce = Nodo::crea();
        luce->luce = Luce::crea(Luce::Tipo::direzionale, Qt::white, 1000);
        luce->angoliEulero = {-0.5f, 0.7f, 0};
        scena->radice()->aggiungiFiglio(luce);
        auto forma = Nodo::crea(Geometria::mesh(cubo(antiorario, soloDavanti)));
        forma->angoliEulero = {0.3f, 0.4f, 0};
        scena->radice()->aggiungiFiglio(forma);
        return r->disegna(*scena, *camera, {64, 64});
    };
    const QImage antiorario = disegnaCubo(true, false), orario = disegnaCubo(false, false);
    ASSERT_FALSE(antiorario.isNull());
    EXPECT_EQ(qAlpha(antiorario.pixel(32, 32)), 255);
    EXPECT_EQ(qAlpha(antiorario.pixel(1, 1)), 0);
    EXPECT_EQ(orario, antiorario);
    for (bool verso : {true, false}) {
        const QImage aperta = disegnaCubo(verso, true);
        EXPECT_EQ(qAlpha(aperta.pixel(32, 32)), 255) << verso;
    }
}

TEST(Render3D, formeCondivise_caricateUnaVolta) {
    auto* r = renderizzatore();
    ASSERT_NE(r, nullptr);
    auto dino = DinoSemplice::crea();
    int conForma = 0;
    dino->scena()->radice()->percorri([&](Nodo& n) { conForma += n.geometria ? 1 : 0; });
    r->disegna(*dino->scena(), *dino->camera(), {100, 68});
    const int prima = r->formeCaricate();
    r->disegna(*dino->scena(), *dino->camera(), {100, 68});
    EXPECT_EQ(r->formeCaricate(), prima);
    // Every sphere is the one unit sphere.
    EXPECT_LT(prima, conForma / 2);
}

}  // namespace
}  // namespace ciarlino
