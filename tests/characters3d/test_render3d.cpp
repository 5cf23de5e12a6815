#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "characters3d/dino_semplice.h"
#include "characters3d/render/rasterizzatore.h"
#include "characters3d/scena.h"
#include "characters3d/vista/dino_3d_view.h"

namespace ciarlino {
namespace {

// The overlay around the box, in points, at a device pixel ratio of 2.
const QSizeF tela(400, 260);
const QRectF scatola(100.25, 40, 165, 112.2);
constexpr double rapporto = 2.0;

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
    Dino3DView vista(QStringLiteral("dino"), {});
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
    Dino3DView vista(QStringLiteral("dino"), {});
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
    Rasterizzatore r;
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
    const QImage quattro = r.disegna(*dino->scena(), *dino->camera(), {330, 224}, 2.0);
    // Along the whole outline, not in a few places.
    EXPECT_GT(sfumati(quattro), 300);
    EXPECT_EQ(quattro.size(), QSize(330, 224));
    EXPECT_EQ(quattro.devicePixelRatio(), 2.0);
}

// Within one slot of the figure's frame rate the last image is drawn again, moved with the box;
// a new slot, a flag change or a new size draws a new one.
TEST(Render3D, host_ridisegnaSoloANuovaFasciaCambioODimensione) {
    Dino3DView vista(QStringLiteral("dino"), {});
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

}  // namespace
}  // namespace ciarlino
