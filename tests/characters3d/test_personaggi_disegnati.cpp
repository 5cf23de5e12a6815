/*
 * Draws the shipped characters in a table of poses and examines the pixels. A pose is reached by
 * running the scene's clock in small steps, then the rasterizer turns scene and camera into an
 * image. One test checks that the figure fills enough of its box without touching the border; the
 * other draws the same frozen scene with two lighting widths and wants identical images. The width
 * is a static setting shared by all rasterizers, so it has to be put back after each change.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "characters3d/dino_semplice.h"
#include "characters3d/personaggio_modello.h"
#include "characters3d/render/rasterizzatore.h"
#include "personaggi_spediti.h"

namespace ciarlino {
namespace {

// cleanPath resolves the ".." steps as text, without needing the folder to exist; the tests check
// for it themselves.
const QString cartella =
    QDir::cleanPath(QStringLiteral(CIARLINO_DATI_TEST "/../../resources/Personaggi"));

// The scene's box (165 × 112.2 points) at a device pixel ratio of 2.
const QSize pixel(330, 224);

// The rows of the table are positional, so reordering these flags would change the poses without a
// compile error.
struct Posa {
    const char* nome;
    bool camminando, guarda, uscita, bocca;
    double dopo;  // seconds after the pose is set
};

// Walking in, looking and talking, leaving: the extremes of every cycle.
const Posa pose[] = {
    {"fermo", false, false, false, false, 1.0},  {"passo1", true, false, false, false, 0.15},
    {"passo2", true, false, false, false, 0.30}, {"alto", true, false, false, false, 0.11},
    {"guarda", false, true, false, true, 0.4},   {"esce", true, false, true, false, 0.4},
    {"esce2", true, false, true, false, 0.55},
};

// `p` in `posa`, from ten seconds into its life.
void metti(DinoAnimabile& p, const Posa& posa) {
    // avanza takes the absolute time, not a step. The clock is set before the flags change, so the
    // movement starts from a known moment.
    double t = 10;
    p.scena()->avanza(t);
    p.impostaCamminando(posa.camminando);
    p.impostaGuarda(posa.guarda);
    p.impostaUscita(posa.uscita);
    p.impostaBoccaAperta(posa.bocca);
    // Small steps let the animation pass through its intermediate states instead of jumping to the
    // end. For 0.15 seconds that is about 15 steps; rounding in the sum may add one.
    for (double fatto = 0; fatto < posa.dopo; fatto += 0.01) p.scena()->avanza(t += 0.01);
}

// A frame of `nome` in `posa`; saved when CIARLINO_IMMAGINI_TEST names a folder.
QImage fotogramma(Rasterizzatore& r, CaricatorePersonaggi& caricatore, const QString& nome,
                  const Posa& posa) {
    auto p = PersonaggioModello::crea(nome, caricatore, 1);
    // A null image has size 0 × 0, so the size check in the calling test catches a character that
    // did not load.
    if (!p) return {};
    metti(*p, posa);
    QImage img = r.disegna(*p->scena(), *p->camera(), pixel, 2.0);
    const QString salva = qEnvironmentVariable("CIARLINO_IMMAGINI_TEST");
    if (!salva.isEmpty()) {
        // Gives names such as dino-passo1.png. The folder must already exist, as save does not
        // create it.
        img.save(QDir(salva).filePath(nome + QLatin1Char('-') + posa.nome + ".png"));
    }
    return img;
}

TEST(PersonaggiDisegnati, everyCharacter_isDrawnWhollyInsideItsBoxInEveryPose) {
    if (!QDir(cartella).exists()) GTEST_SKIP() << "no characters in " << cartella.toStdString();
    Rasterizzatore r;
    CaricatorePersonaggi caricatore(cartella, {});
    for (const char* spedito : personaggiSpediti) {
        const QString nome = QString::fromUtf8(spedito);
        for (const Posa& posa : pose) {
            SCOPED_TRACE((nome + " " + posa.nome).toStdString());
            const QImage img = fotogramma(r, caricatore, nome, posa);
            ASSERT_EQ(img.size(), pixel);
            int pieni = 0, bordo = 0;
            for (int y = 0; y < img.height(); ++y) {
                for (int x = 0; x < img.width(); ++x) {
                    // Counts a pixel as filled from half opacity up, so the faint fringe of a
                    // smoothed edge may reach the border.
                    if (qAlpha(img.pixel(x, y)) < 128) continue;
                    ++pieni;
                    if (x == 0 || y == 0 || x == img.width() - 1 || y == img.height() - 1) ++bordo;
                }
            }
            // At least a tenth of the box: more than 7392 of 73920 pixels. This catches an empty
            // or badly shrunken figure, which would pass the border check.
            EXPECT_GT(pieni, img.width() * img.height() / 10);
            // A figure cut off by the box would leave filled pixels on its outermost rows or
            // columns.
            EXPECT_EQ(bordo, 0);
        }
    }
}

// The lighting eight pixels at a time gives the very pixels of four at a time: every character
// and the procedural dinosaur, in every pose, at device pixel ratio 1 and 2.
TEST(PersonaggiDisegnati, ottoPixelAllaVolta_gliStessiPixelDiQuattro) {
    // Asks for eight and reads the setting back: it stays false where the processor cannot do it,
    // and there would be nothing to compare.
    Rasterizzatore::impostaOttoPixel(true);
    if (!Rasterizzatore::ottoPixel()) GTEST_SKIP() << "this processor lights four pixels at a time";
    CaricatorePersonaggi caricatore(cartella, {});
    std::vector<QString> nomi{QString()};  // the procedural dinosaur
    // Without the folder the test still runs on the procedural dinosaur.
    if (QDir(cartella).exists())
        for (const char* spedito : personaggiSpediti) nomi.push_back(QString::fromUtf8(spedito));
    Rasterizzatore r;
    for (const QString& nome : nomi) {
        for (const Posa& posa : pose) {
            std::shared_ptr<DinoAnimabile> p;
            if (nome.isEmpty())
                p = DinoSemplice::crea();
            else
                p = PersonaggioModello::crea(nome, caricatore, 1);
            ASSERT_TRUE(p);
            // The scene is advanced once, here, and not between the draws below, so both widths
            // see the same pose.
            metti(*p, posa);
            for (int rapporto : {1, 2}) {
                SCOPED_TRACE(
                    (nome + " " + posa.nome + " ×" + QString::number(rapporto)).toStdString());
                const QSize dimensione(165 * rapporto, 112 * rapporto);
                Rasterizzatore::impostaOttoPixel(true);
                // A deep copy keeps this frame unchanged whatever the renderer does with its
                // memory during the second draw.
                const QImage otto =
                    r.disegna(*p->scena(), *p->camera(), dimensione, rapporto).copy();
                Rasterizzatore::impostaOttoPixel(false);
                const QImage quattro = r.disegna(*p->scena(), *p->camera(), dimensione, rapporto);
                // Put back before the assertions, because a failing ASSERT leaves the test at once
                // and the setting would outlive it.
                Rasterizzatore::impostaOttoPixel(true);
                // Two null images compare equal, so the comparison below needs at least one real
                // frame to mean anything.
                ASSERT_FALSE(otto.isNull());
                EXPECT_TRUE(otto == quattro);
            }
        }
    }
}

}  // namespace
}  // namespace ciarlino
