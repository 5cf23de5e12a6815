// Loading the shipped characters, making one from the cache, one frame of the heaviest, and
// the heaviest through a whole scene.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdio>

#include "characters3d/caricatore_personaggi.h"
#include "characters3d/personaggio_modello.h"
#include "characters3d/render/rasterizzatore.h"
#include "characters3d/risorse_personaggi.h"
#include "characters3d/vista/dino_3d_view.h"
#include "scena_intera.h"
#include "settings/personaggio.h"

namespace ciarlino {
namespace {

std::size_t triangoli(const PersonaggioCaricato& t) {
    std::size_t n = 0;
    for (const auto& [file, nodo] : t.nodi) {
        nodo->percorri([&](Nodo& x) {
            if (!x.geometria) return;
            for (const auto& p : x.geometria->triangoli()->parti) n += p.indici.size() / 3;
        });
    }
    return n;
}

void precaricaTutti(benchmark::State& stato) {
    std::size_t caricati = 0;
    for (auto _ : stato) {
        CaricatorePersonaggi caricatore(cartellaPersonaggiPredefinita(), {});
        caricati = 0;
        for (Personaggio p : tuttiIPersonaggi()) {
            caricatore.precarica(rawValue(p));
            caricati += caricatore.carica(rawValue(p)) != nullptr;
        }
    }
    if (caricati != tuttiIPersonaggi().size()) stato.SkipWithError("not every character loaded");
}
BENCHMARK(precaricaTutti)->Unit(benchmark::kMillisecond);

// The character with the most triangles.
QString piuPesante(CaricatorePersonaggi& caricatore) {
    QString nome;
    std::size_t massimo = 0;
    for (Personaggio p : tuttiIPersonaggi()) {
        const auto t = caricatore.carica(rawValue(p));
        if (t && triangoli(*t) >= massimo) {
            massimo = triangoli(*t);
            nome = rawValue(p);
        }
    }
    return nome;
}

void unoDallaCache(benchmark::State& stato) {
    CaricatorePersonaggi caricatore(cartellaPersonaggiPredefinita(), {});
    const QString nome = piuPesante(caricatore);
    if (nome.isEmpty()) {
        stato.SkipWithError("no character loads");
        return;
    }
    for (auto _ : stato) {
        auto p = PersonaggioModello::crea(nome, caricatore, 1);
        benchmark::DoNotOptimize(p);
    }
    stato.SetLabel(nome.toStdString());
}
BENCHMARK(unoDallaCache)->Unit(benchmark::kMicrosecond);

// One frame of the default character, `dino`, walking, in the scene's 165 × 112.2 box at 1×
// (165 × 112 pixels) and at 2× (330 × 224), 4 samples; draw list, raster and resolve. Lit 8
// pixels at a time where the processor can, and 4 at a time.
void fotogramma(benchmark::State& stato) {
    Rasterizzatore::impostaOttoPixel(stato.range(1) == 8);
    if (stato.range(1) == 8 && !Rasterizzatore::ottoPixel()) {
        stato.SkipWithError("this processor lights four pixels at a time");
        return;
    }
    Rasterizzatore r;
    CaricatorePersonaggi caricatore(cartellaPersonaggiPredefinita(), {});
    const QString nome = QStringLiteral("dino");
    const int scala = int(stato.range(0));
    const QSize pixel(165 * scala, 112 * scala);
    auto p = nome.isEmpty() ? nullptr : PersonaggioModello::crea(nome, caricatore, 1);
    if (!p) {
        stato.SkipWithError("no character loads");
        return;
    }
    p->impostaCamminando(true);
    double t = 0;
    (void)r.disegna(*p->scena(), *p->camera(), pixel, scala);  // finds which meshes are closed
    for (auto _ : stato) {
        t += 1.0 / 60;
        p->scena()->avanza(t);
        QImage img = r.disegna(*p->scena(), *p->camera(), pixel, scala);
        benchmark::DoNotOptimize(img);
    }
    stato.SetLabel(nome.toStdString() + ", " + std::to_string(triangoli(*caricatore.carica(nome))) +
                   " triangles, " + std::to_string(r.triangoliDisegnati()) + " drawn");
    Rasterizzatore::impostaOttoPixel(true);
}
BENCHMARK(fotogramma)
    ->ArgNames({"scala", "pixel"})
    ->ArgsProduct({{1, 2}, {8, 4}})
    ->Unit(benchmark::kMillisecond);

// The heaviest character through a whole scene (6.23 s, no reading aloud, an empty text) at
// 60 frames per second through the host, as the overlay paints it; "core" is the process's CPU
// time over the scene's length.
void scenaIntera(benchmark::State& stato) {
    CaricatorePersonaggi caricatore(cartellaPersonaggiPredefinita(), {});
    const QString nome = piuPesante(caricatore);
    const CaricaPersonaggio carica = [&](const QString& n) -> std::shared_ptr<DinoAnimabile> {
        return PersonaggioModello::crea(n, caricatore, 1);
    };
    if (nome.isEmpty() || !carica(nome)) {
        stato.SkipWithError("no character loads");
        return;
    }
    misuraScenaIntera(stato, nome, carica);
    stato.SetLabel(nome.toStdString());
}
BENCHMARK(scenaIntera)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace ciarlino
