// Cost of the 3D figure: one frame of the procedural dinosaur at 165 × 112 and 330 × 224
// pixels (the 165 × 112.2 box at device pixel ratio 1 and 2), 4 samples; the same through the
// host into an overlay image; advancing the character's actions alone; and a whole scene at 60
// frames per second, reported as the share of one core it takes ("core", process CPU time over
// the scene's length). No display needed.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <ctime>
#include <tuple>
#include <vector>

#include "characters3d/dino_semplice.h"
#include "characters3d/render/rasterizzatore.h"
#include "characters3d/vista/dino_3d_view.h"

using namespace ciarlino;

namespace {

double cpuDelProcesso() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void BM_FotogrammaRender(benchmark::State& stato) {
    Rasterizzatore r;
    auto dino = DinoSemplice::crea();
    dino->impostaCamminando(true);
    const int scala = int(stato.range(0));
    double t = 0;
    for (auto _ : stato) {
        dino->scena()->avanza(t);
        QImage img = r.disegna(*dino->scena(), *dino->camera(), {165 * scala, 112 * scala}, scala);
        benchmark::DoNotOptimize(img.constBits());
        t += 1.0 / 60;
    }
    stato.counters["triangoli"] = r.triangoliDisegnati();
}
BENCHMARK(BM_FotogrammaRender)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_FotogrammaHost(benchmark::State& stato) {
    Dino3DView vista(QStringLiteral("dino"), {});
    vista.cambia(Segnale::camminando, true, 0);
    QImage overlay(1280 * 2, 224 * 2, QImage::Format_ARGB32_Premultiplied);
    overlay.setDevicePixelRatio(2);
    double t = 0;
    for (auto _ : stato) {
        overlay.fill(Qt::transparent);
        QPainter p(&overlay);
        vista.disegna(p, QRectF(1099, 10, 165, 112.2), t);
        t += 1.0 / 60;
    }
}
BENCHMARK(BM_FotogrammaHost)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_AvanzaAzioni(benchmark::State& stato) {
    auto dino = DinoSemplice::crea();
    dino->impostaCamminando(true);
    double t = 0;
    for (auto _ : stato) {
        dino->scena()->avanza(t);
        t += 1.0 / 60;
    }
}
BENCHMARK(BM_AvanzaAzioni)->Unit(benchmark::kMicrosecond);

// A scene without reading aloud and with an empty text: 6.23 s, every flag change at its time.
void BM_ScenaIntera(benchmark::State& stato) {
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
        Dino3DView vista(QStringLiteral("dino"), {});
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
}
BENCHMARK(BM_ScenaIntera)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
