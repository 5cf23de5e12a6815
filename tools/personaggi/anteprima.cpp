// anteprima-personaggi: draws the characters written by genera-personaggi, without a GPU or a
// display, with the program's own rig and rasteriser, in the rig's poses (rest, the two ends
// of a step, looking, talking, eyes shut, leaving), on a light and a dark background. One
// sheet per character and one of all of them at their real size.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "characters3d/caricatore_personaggi.h"
#include "characters3d/personaggio_modello.h"
#include "characters3d/render/rasterizzatore.h"

using namespace ciarlino;

namespace {

struct Posa {
    const char* nome;
    bool camminando = false, guarda = false, bocca = false, uscita = false, ammicca = false;
    double dopo = 1.0;  // seconds the pose runs before it is drawn
};

const std::vector<Posa>& pose() {
    static const std::vector<Posa> p = {
        {"riposo"},
        {"passo", true, false, false, false, false, 0.15},
        {"passo", true, false, false, false, false, 0.30},
        {"guarda", false, true, false, false, false, 0.4},
        {"parla", false, true, true, false, false, 0.4},
        {"ammicca", false, true, false, false, true, 0.4},
        {"esce", true, false, false, true, false, 0.4},
    };
    return p;
}

// One pose of `nome`, w × h pixels over the background; null when it does not load.
QImage disegna(CaricatorePersonaggi& caricatore, const QString& nome, const Posa& posa, int w,
               int h, QColor sfondo, Rasterizzatore& r) {
    auto p = PersonaggioModello::crea(nome, caricatore, 1);
    if (!p) return {};
    auto& scena = *p->scena();
    double t = 10;
    scena.avanza(t);
    p->impostaCamminando(posa.camminando);
    p->impostaGuarda(posa.guarda);
    p->impostaUscita(posa.uscita);
    p->impostaBoccaAperta(posa.bocca);
    for (double fatto = 0; fatto < posa.dopo; fatto += 0.01) scena.avanza(t += 0.01);
    if (posa.ammicca && !p->occhi().empty()) {
        // Until the blink shuts the eyes (it comes within 3.6 s).
        for (int i = 0; i < 1000 && p->occhi()[0]->scala.y() > 0.5f; ++i) scena.avanza(t += 0.005);
    }
    QImage figura = r.disegna(scena, *p->camera(), QSize(w, h));
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(sfondo);
    QPainter pittore(&img);
    pittore.drawImage(0, 0, figura);
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arg = app.arguments();
    if (arg.size() < 3) {
        std::fprintf(stderr,
                     "uso: anteprima-personaggi CARTELLA_PERSONAGGI CARTELLA_USCITA [NOME...]\n");
        return 2;
    }
    const QString sorgente = arg[1], uscita = arg[2];
    QStringList nomi = arg.mid(3);
    if (nomi.isEmpty()) {
        nomi = {"dino", "gatto", "cane", "astronauta", "robot", "pinguino", "fantasmino", "panda"};
    }
    QDir().mkpath(uscita);
    CaricatorePersonaggi caricatore(sorgente, {});
    Rasterizzatore r;
    const QColor chiaro("#eef0f3"), scuro("#23252b");
    const int w = 165, h = 112;
    QStringList trovati;
    for (const QString& nome : nomi) {
        if (!caricatore.carica(nome)) {
            std::fprintf(stderr, "%s: non trovato\n", qPrintable(nome));
            continue;
        }
        // One sheet per character at twice the real size.
        const auto& ps = pose();
        QImage foglio(int(ps.size()) * w * 2, 2 * h * 2, QImage::Format_RGB32);
        QPainter pittore(&foglio);
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const int x = int(i) * w * 2;
            pittore.drawImage(x, 0, disegna(caricatore, nome, ps[i], w * 2, h * 2, chiaro, r));
            pittore.drawImage(x, h * 2, disegna(caricatore, nome, ps[i], w * 2, h * 2, scuro, r));
            pittore.setPen(QColor("#888888"));
            pittore.drawText(x + 6, 14, ps[i].nome);
        }
        pittore.end();
        foglio.save(uscita + "/" + nome + ".png");
        trovati << nome;
    }
    // All of them at their real size: walking in, looking, talking, eyes shut, leaving.
    const std::array<int, 5> scelte{1, 3, 4, 5, 6};
    QImage tutti(int(scelte.size()) * w * 2, int(trovati.size()) * h, QImage::Format_RGB32);
    QPainter pittore(&tutti);
    for (int f = 0; f < trovati.size(); ++f) {
        for (std::size_t i = 0; i < scelte.size(); ++i) {
            const Posa& posa = pose()[std::size_t(scelte[i])];
            pittore.drawImage(int(i) * w * 2, f * h,
                              disegna(caricatore, trovati[f], posa, w, h, chiaro, r));
            pittore.drawImage(int(i) * w * 2 + w, f * h,
                              disegna(caricatore, trovati[f], posa, w, h, scuro, r));
        }
    }
    pittore.end();
    tutti.save(uscita + "/tutti.png");
    return 0;
}
