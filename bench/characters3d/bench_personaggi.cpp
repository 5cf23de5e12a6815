// Loading the shipped characters, making one from the cache, and one frame of the heaviest.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>

#include "characters3d/caricatore_personaggi.h"
#include "characters3d/personaggio_modello.h"
#include "characters3d/render/renderizzatore.h"
#include "characters3d/risorse_personaggi.h"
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

// One frame at the scene's 165 × 112.2 box at 2× (330 × 224 pixels), 4 samples, walking.
void fotogramma(benchmark::State& stato) {
    Renderizzatore3D* r = Renderizzatore3D::condiviso();
    if (!r) {
        stato.SkipWithError(Renderizzatore3D::motivo().toStdString().c_str());
        return;
    }
    CaricatorePersonaggi caricatore(cartellaPersonaggiPredefinita(), {});
    const QString nome = piuPesante(caricatore);
    auto p = nome.isEmpty() ? nullptr : PersonaggioModello::crea(nome, caricatore, 1);
    if (!p) {
        stato.SkipWithError("no character loads");
        return;
    }
    p->impostaCamminando(true);
    double t = 0;
    (void)r->disegna(*p->scena(), *p->camera(), QSize(330, 224), 2.0, 4);  // uploads the shapes
    for (auto _ : stato) {
        t += 1.0 / 60;
        p->scena()->avanza(t);
        QImage img = r->disegna(*p->scena(), *p->camera(), QSize(330, 224), 2.0, 4);
        benchmark::DoNotOptimize(img);
    }
    stato.SetLabel(nome.toStdString() + ", " + std::to_string(triangoli(*caricatore.carica(nome))) +
                   " triangles, " + std::to_string(r->campioniOttenuti()) + " samples");
}
BENCHMARK(fotogramma)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ciarlino

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
