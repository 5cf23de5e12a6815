// Loading the shipped characters, making one from the cache, one frame of the heaviest, and
// the heaviest through a whole scene.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <vector>

#include "characters3d/caricatore_personaggi.h"
#include "characters3d/personaggio_modello.h"
#include "characters3d/render/rasterizzatore.h"
#include "characters3d/risorse_personaggi.h"
#include "characters3d/vista/dino_3d_view.h"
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
// (165 × 112 pixels) and at 2× (330 × 224), 4 samples; draw list, raster and resolve.
void fotogramma(benchmark::State& stato) {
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
}
BENCHMARK(fotogramma)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

double cpuDelProcesso() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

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
    const std::vector<std::tuple<double, Segnale, bool>> cambi{
        {0.0, Segnale::camminando, true},    {1.0, Segnale::camminando, false},
        {1.0, Segnale::guarda, true},        {1.45, Segnale::boccaAperta, true},
        {1.65, Segnale::boccaAperta, false}, {1.75, Segnale::boccaAperta, true},
        {2.53, Segnale::boccaAperta, false}, {5.28, Segnale::camminando, true},
        {5.28, Segnale::guarda, false},      {5.28, Segnale::uscita, true}};
    const double durata = 6.23;
    QImage overlay(1280 * 2, 224 * 2, QImage::Format_ARGB32_Premultiplied);
    overlay.setDevicePixelRatio(2);
    double quota = 0;
    for (auto _ : stato) {
        const double cpu0 = cpuDelProcesso();
        Dino3DView vista(nome, carica);
        std::size_t prossimo = 0;
        for (int i = 0; i / 60.0 <= durata; ++i) {
            const double t = i / 60.0;
            for (; prossimo < cambi.size() && std::get<0>(cambi[prossimo]) <= t; ++prossimo)
                vista.cambia(std::get<1>(cambi[prossimo]), std::get<2>(cambi[prossimo]),
                             std::get<0>(cambi[prossimo]));
            overlay.fill(Qt::transparent);
            QPainter p(&overlay);
            vista.disegna(p, QRectF(1099, 10, 165, 112.2), t);
        }
        quota = (cpuDelProcesso() - cpu0) / durata;
    }
    stato.counters["core"] = quota;
    stato.SetLabel(nome.toStdString());
}
BENCHMARK(scenaIntera)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace ciarlino

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
