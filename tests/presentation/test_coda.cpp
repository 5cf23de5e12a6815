// The flat dinosaur's tail tip: its outline ends in a blunt bevel, with nothing running on past
// the tip, at every instant of a scene and at every device scale.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <string>

#include "presentation/dino_scene.h"
#include "presentation/dino_view.h"
#include "scena_di_prova.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

constexpr double inizio = 1767225600.0;

// The tail's tip on the canvas, and the way its two edges open from it (outward along the
// bisector): the ends of the path's two curves there, (170, 78) → (176, 46) → (160, 98).
const QPointF punta(176, 46);
QPointF versoFuori() {
    const QPointF entra = QPointF(176, 46) - QPointF(170, 78);
    const QPointF esce = QPointF(160, 98) - QPointF(176, 46);
    const QPointF a = entra / std::hypot(entra.x(), entra.y());
    const QPointF b = esce / std::hypot(esce.x(), esce.y());
    const QPointF v = a - b;
    return v / std::hypot(v.x(), v.y());
}

// Canvas → overlay points for the tail, as the scene and the figure place it at time t.
QTransform trasformaCoda(const DinoScene& scena, double W, double t) {
    const DinoScene::Disposizione d = scena.disposizione(W, t);
    const PosaDino posa = scena.posaPiatta(t);
    QTransform m;
    if (scena.grafica3D()) {
        // The stand-in: fitted to the box's height, centred, mirrored while leaving.
        const double s = d.scatola.height() / DinoView::altezza;
        m.translate(d.scatola.center().x(), d.scatola.top());
        if (scena.flag().uscita) m.scale(-1, 1);
        m.translate(-DinoView::larghezza * s / 2, 0);
        m.scale(s, s);
    } else {
        m.translate(d.scatola.left(), d.scatola.top());
        if (d.specchiata) {
            m.translate(d.scatola.width() / 2, 0);
            m.scale(-1, 1);
            m.translate(-d.scatola.width() / 2, 0);
        }
        m.scale(DinoScene::scala, DinoScene::scala);
    }
    m.translate(0, posa.sobbalzo);
    QTransform r;
    const QPointF perno(0.77 * DinoView::larghezza, 0.61 * DinoView::altezza);
    r.translate(perno.x(), perno.y());
    r.rotate(posa.coda);
    r.translate(-perno.x(), -perno.y());
    return r * m;
}

struct CasoCoda {
    const char* nome;
    bool grafica3D;
    double scala;
};

void PrintTo(const CasoCoda& c, std::ostream* os) { *os << c.nome; }

class PuntaCoda : public ::testing::TestWithParam<CasoCoda> {};

TEST_P(PuntaCoda, everyFrameOfAScene_nothingPastTheTip) {
    const CasoCoda c = GetParam();
    const double W = 470, H = 130;
    test::ScenaDiProva prova(inizio, QStringLiteral("Ci vediamo alle 8 al solito posto?"),
                             c.grafica3D);
    PianificatoreVirtuale& tempo = prova.tempo();
    DinoScene& scena = prova.scena();
    QImage img(QSize(qRound(W * c.scala), qRound(H * c.scala)),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(c.scala);
    int provati = 0;
    for (int i = 0; tempo.inAttesa() > 0; ++i) {
        const double t = inizio + i / 30.0;
        tempo.avanzaFinoA(t);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            scena.disegna(p, QSizeF(W, H), t);
        }
        const QTransform m = trasformaCoda(scena, W, t);
        const QPointF q0 = m.map(punta);
        const QPointF v = m.map(punta + versoFuori()) - q0;
        const QPointF u = v / std::hypot(v.x(), v.y());
        // The outline is 2.5 canvas units wide: a bevel ends within a fraction of a point of the
        // tip. From 2.5 points on, the ray past the tip must be clear.
        for (double dist = 2.5; dist <= 9; dist += 0.25) {
            const QPointF q = (q0 + dist * u) * c.scala;
            const int x = static_cast<int>(std::floor(q.x()));
            const int y = static_cast<int>(std::floor(q.y()));
            if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
            ++provati;
            ASSERT_LT(qAlpha(img.pixel(x, y)), 24)
                << "t = " << i / 30.0 << " s, " << dist << " points past the tip";
        }
    }
    EXPECT_GT(provati, 1000) << "the tip was on screen for the scene's frames";
}

INSTANTIATE_TEST_SUITE_P(Scale, PuntaCoda,
                         ::testing::Values(CasoCoda{"flat1", false, 1}, CasoCoda{"flat2", false, 2},
                                           CasoCoda{"flat4", false, 4},
                                           CasoCoda{"standIn1", true, 1},
                                           CasoCoda{"standIn2", true, 2},
                                           CasoCoda{"standIn4", true, 4}),
                         ciarlino::test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
