#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cstdlib>

#include "characters3d/caricatore_personaggi.h"
#include "characters3d/dino_semplice.h"
#include "characters3d/personaggio_modello.h"
#include "characters3d/render/rasterizzatore.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

const QString personaggi =
    QDir::cleanPath(QStringLiteral(CIARLINO_DATI_TEST "/../../resources/Personaggi"));
const QString campioni = QStringLiteral(CIARLINO_DATI_TEST "/render");

struct CasoCampione {
    const char* nome;      // of the image in tests/data/render
    const char* figura;    // a character, or "procedurale"
    bool camminando, guarda, bocca, uscita;
    double dopo;  // seconds after the pose is set
    int scala;    // device pixel ratio of the 165 × 112 box
};

class ImmagineCampione : public ::testing::TestWithParam<CasoCampione> {};

// Frames of a few figures and poses, against images drawn by this renderer when they were
// checked by eye. Tolerance: each channel (alpha included) within 2 of the image everywhere
// but along edges, where a rounding change may move a sample: there, at most 0.3 % of the
// pixels may differ by more.
TEST_P(ImmagineCampione, fotogramma_comeLImmagineCampione) {
    const CasoCampione& c = GetParam();
    CaricatorePersonaggi caricatore(personaggi, {});
    std::shared_ptr<DinoAnimabile> dino;
    if (QByteArray(c.figura) == "procedurale") dino = DinoSemplice::crea();
    else dino = PersonaggioModello::crea(QString::fromLatin1(c.figura), caricatore, 1);
    ASSERT_NE(dino, nullptr);
    double t = 10;
    dino->scena()->avanza(t);
    dino->impostaCamminando(c.camminando);
    dino->impostaGuarda(c.guarda);
    dino->impostaUscita(c.uscita);
    dino->impostaBoccaAperta(c.bocca);
    for (double fatto = 0; fatto < c.dopo; fatto += 0.01) dino->scena()->avanza(t += 0.01);
    Rasterizzatore r;
    const QImage img =
        r.disegna(*dino->scena(), *dino->camera(), QSize(165, 112) * c.scala, c.scala);
    const QString file = QDir(campioni).filePath(QString::fromLatin1(c.nome) + ".png");
    if (qEnvironmentVariableIsSet("CIARLINO_RIFAI_CAMPIONI")) {
        ASSERT_TRUE(img.save(file));
        GTEST_SKIP() << "written " << file.toStdString();
    }
    const QImage atteso = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(atteso.isNull()) << file.toStdString();
    ASSERT_EQ(img.size(), atteso.size());
    int lontani = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y), q = atteso.pixel(x, y);
            lontani += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                       std::abs(qBlue(p) - qBlue(q)) > 2 || std::abs(qAlpha(p) - qAlpha(q)) > 2;
        }
    EXPECT_LE(lontani, img.width() * img.height() * 3 / 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Tabella, ImmagineCampione,
    ::testing::Values(
        CasoCampione{"procedurale-parla-2x", "procedurale", false, true, true, false, 0.4, 2},
        CasoCampione{"dino-entra-1x", "dino", true, false, false, false, 0.15, 1},
        CasoCampione{"gatto-esce-1x", "gatto", true, false, false, true, 0.4, 1},
        CasoCampione{"robot-guarda-1x", "robot", false, true, false, false, 0.4, 1}),
    ciarlino::test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
