// confronto-render: draws the procedural dinosaur and the eight characters in five poses at
// device pixel ratios 1 and 2 with the OpenGL renderer and with the rasteriser (both of its
// resolves), prints the differences of each pair, and writes side-by-side sheets.
//   confronto-render CARTELLA_USCITA
// Run on a display: scripts/desktop-headless.sh esegui -- build/bin/confronto-render DIR

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "characters3d/caricatore_personaggi.h"
#include "characters3d/dino_semplice.h"
#include "characters3d/personaggio_modello.h"
#include "characters3d/render/rasterizzatore.h"
#include "characters3d/render/renderizzatore.h"
#include "characters3d/risorse_personaggi.h"
#include "settings/personaggio.h"

using namespace ciarlino;

namespace {

// `dopo` is how many seconds the pose runs before it is drawn; `ammicca` makes metti go on from
// there until the eyes are shut.
struct Posa {
    const char* nome;
    bool camminando, guarda, bocca, uscita, ammicca;
    double dopo;
};
const Posa pose[] = {
    {"entra", true, false, false, false, false, 0.15},
    {"guarda", false, true, false, false, false, 0.4},
    {"parla", false, true, true, false, false, 0.4},
    {"ammicca", false, true, false, false, true, 0.0},
    {"esce", true, false, false, true, false, 0.4},
};

// `dino` is null when the character did not load. `occhi` holds the eye nodes, whose y scale tells
// metti when a blink has closed them.
struct Figura {
    QString nome;
    std::shared_ptr<DinoAnimabile> dino;
    std::vector<std::shared_ptr<Nodo>> occhi;
};

// Builds a new figure at each call: one name stands for the dinosaur made in code, any other goes
// through the loader. A failed load gives an empty Figura, which the caller must check before
// calling metti.
Figura fai(const QString& nome, CaricatorePersonaggi& caricatore) {
    if (nome == QLatin1String("procedurale")) {
        auto d = DinoSemplice::crea();
        return {nome, d, d->occhi()};
    }
    auto p = PersonaggioModello::crea(nome, caricatore, 1);
    if (!p) return {};
    return {nome, p, p->occhi()};
}

// Sets the pose, then lets it run; for the blink, until the eyes are shut.
void metti(Figura& f, const Posa& posa) {
    auto& scena = *f.dino->scena();
    // `avanza` is given the absolute time, not a step, so `t` must only grow. The scene gets its
    // starting time before the pose is set.
    double t = 10;
    scena.avanza(t);
    f.dino->impostaCamminando(posa.camminando);
    f.dino->impostaGuarda(posa.guarda);
    f.dino->impostaUscita(posa.uscita);
    f.dino->impostaBoccaAperta(posa.bocca);
    // Small steps rather than one jump, so the animation passes through its intermediate states:
    // 0.15 s takes about 15 of them.
    for (double fatto = 0; fatto < posa.dopo; fatto += 0.01) scena.avanza(t += 0.01);
    if (posa.ammicca) {
        auto chiusi = [&] { return !f.occhi.empty() && f.occhi[0]->scala.y() < 0.5f; };
        // Gives up after 1000 steps, 5 s of scene time, and the pose is then drawn as it stands. A
        // figure without eyes runs all of them.
        for (int i = 0; i < 1000 && !chiusi(); ++i) scena.avanza(t += 0.005);
    }
}

// How far two images are apart: mean and largest channel difference, on the 0 to 255 scale, and
// the overlap of the two silhouettes (1 when they coincide).
struct Differenza {
    double media = 0, massima = 0, iou = 1;
};

// Both images must have the same size, since `b` is read at the coordinates of `a`. The mean is
// over four channels per pixel: a single channel off by 40 in a 10 × 10 image gives 40 / 400 =
// 0.1.
Differenza confronta(const QImage& a, const QImage& b) {
    Differenza d;
    long unione = 0, intersezione = 0;
    double somma = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int dr = std::abs(qRed(p) - qRed(q)), dg = std::abs(qGreen(p) - qGreen(q)),
                      db = std::abs(qBlue(p) - qBlue(q)), da = std::abs(qAlpha(p) - qAlpha(q));
            somma += dr + dg + db + da;
            d.massima = std::max<double>({d.massima, double(dr), double(dg), double(db), double(da)});
            // A pixel belongs to the silhouette from half opacity up. With 90 pixels covered in
            // both images and 100 in at least one, the IoU is 0.9.
            const bool pa = qAlpha(p) >= 128, pb = qAlpha(q) >= 128;
            unione += pa || pb;
            intersezione += pa && pb;
        }
    }
    d.media = somma / (4.0 * a.width() * a.height());
    // Two images with no covered pixel count as a perfect match, which also avoids dividing by
    // zero.
    d.iou = unione ? double(intersezione) / double(unione) : 1.0;
    return d;
}

// Flattens a transparent render onto the sheet's background. The pixel ratio is reset on a copy,
// because an image 330 pixels wide at ratio 2 would otherwise be drawn only 165 wide.
QImage su(const QImage& img, QColor sfondo) {
    QImage r(img.size(), QImage::Format_RGB32);
    r.fill(sfondo);
    QPainter p(&r);
    QImage senza = img;
    senza.setDevicePixelRatio(1);
    p.drawImage(0, 0, senza);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which picks its platform plugin when constructed. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: confronto-render CARTELLA_USCITA\n");
        return 2;
    }
    const QString uscita = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(uscita);
    Renderizzatore3D* gl = Renderizzatore3D::condiviso();
    // The OpenGL image is the reference of every comparison, so without it there is nothing to
    // measure.
    if (!gl) {
        std::fprintf(stderr, "niente OpenGL: %s\n", qPrintable(Renderizzatore3D::motivo()));
        return 1;
    }
    Rasterizzatore cpu;
    CaricatorePersonaggi caricatore(cartellaPersonaggiPredefinita(), {});
    QStringList nomi{QStringLiteral("procedurale")};
    for (Personaggio p : tuttiIPersonaggi()) nomi << rawValue(p);

    const QColor chiaro("#d5dde8");
    const int colonne = int(std::size(pose));
    std::printf("%-12s %-8s %s  %s\n", "figura", "posa",
                "rapporto | sRGB: media max IoU | lineare: media max IoU", "");
    Differenza totale[2][2];  // [ratio][resolve]: means of means, max of max, min IoU
    for (auto& r : totale)
        for (auto& d : r) d.iou = 1;
    int conteggio = 0;
    for (int scala : {1, 2}) {
        const QSize pixel(165 * scala, 112 * scala);
        // Rows: one figure; per pose: GL, then the rasteriser (sRGB resolve). At 2× only the
        // talking and the leaving pose, to keep the sheet small.
        auto nelFoglio = [&](int c) { return scala == 1 ? c : c == 2 ? 0 : c == 4 ? 1 : -1; };
        // Each pose takes two cells, one per renderer: 5 × 2 × 165 = 1650 pixels wide at 1×, 2 × 2
        // × 330 = 1320 at 2×.
        QImage foglio((scala == 1 ? colonne : 2) * 2 * pixel.width(),
                      int(nomi.size()) * pixel.height(), QImage::Format_RGB32);
        foglio.fill(chiaro);
        QPainter pittore(&foglio);
        for (int r = 0; r < nomi.size(); ++r) {
            for (int c = 0; c < colonne; ++c) {
                // A new figure for each pose, so that neither the time nor the flags of the
                // previous one carry over.
                Figura f = fai(nomi[r], caricatore);
                if (!f.dino) {
                    std::fprintf(stderr, "%s non si carica\n", qPrintable(nomi[r]));
                    return 1;
                }
                metti(f, pose[c]);
                // The scene is not advanced between the three draws, so the differences come from
                // the renderers and not from the animation.
                const QImage a = gl->disegna(*f.dino->scena(), *f.dino->camera(), pixel, scala, 4)
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                // The resolve is a setting that stays on the rasteriser, so it is set again before
                // each draw.
                cpu.impostaRisoluzione(Rasterizzatore::Risoluzione::srgb);
                const QImage b = cpu.disegna(*f.dino->scena(), *f.dino->camera(), pixel, scala);
                cpu.impostaRisoluzione(Rasterizzatore::Risoluzione::lineare);
                const QImage l = cpu.disegna(*f.dino->scena(), *f.dino->camera(), pixel, scala);
                const Differenza ds = confronta(a, b), dl = confronta(a, l);
                std::printf("%-12s %-8s %d | %6.3f %3.0f %6.4f | %6.3f %3.0f %6.4f\n",
                            qPrintable(nomi[r]), pose[c].nome, scala, ds.media, ds.massima, ds.iou,
                            dl.media, dl.massima, dl.iou);
                const Differenza* dd[2] = {&ds, &dl};
                for (int k = 0; k < 2; ++k) {
                    // Only sums the means here; the division comes after the loops, once the
                    // number of comparisons is known.
                    Differenza& t = totale[scala - 1][k];
                    t.media += dd[k]->media;
                    t.massima = std::max(t.massima, dd[k]->massima);
                    t.iou = std::min(t.iou, dd[k]->iou);
                }
                ++conteggio;
                // A negative column means the pose is not on this sheet. It is still compared, and
                // its images are still saved below. The linear resolve goes on no sheet, only into
                // its own file.
                if (const int k = nelFoglio(c); k >= 0) {
                    pittore.drawImage((k * 2) * pixel.width(), r * pixel.height(), su(a, chiaro));
                    pittore.drawImage((k * 2 + 1) * pixel.width(), r * pixel.height(),
                                      su(b, chiaro));
                }
                a.save(QDir(uscita).filePath(
                    QStringLiteral("%1-%2-%3x-gl.png").arg(nomi[r], pose[c].nome).arg(scala)));
                b.save(QDir(uscita).filePath(
                    QStringLiteral("%1-%2-%3x-cpu.png").arg(nomi[r], pose[c].nome).arg(scala)));
                l.save(QDir(uscita).filePath(
                    QStringLiteral("%1-%2-%3x-lin.png").arg(nomi[r], pose[c].nome).arg(scala)));
            }
        }
        pittore.end();
        foglio.save(QDir(uscita).filePath(QStringLiteral("confronto-%1x.png").arg(scala)));
    }
    // The count covers both ratios: nine figures in five poses make 90 comparisons, 45 for each
    // ratio.
    const int perScala = conteggio / 2;
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 2; ++k)
            std::printf("totale %dx %-7s: media %.3f, massima %.0f, IoU minima %.4f\n", s + 1,
                        k ? "lineare" : "sRGB", totale[s][k].media / perScala, totale[s][k].massima,
                        totale[s][k].iou);
    return 0;
}
