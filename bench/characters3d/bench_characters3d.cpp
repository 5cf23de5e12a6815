// Cost of the 3D figure: one frame of the procedural dinosaur at 165 × 112 and 330 × 224
// pixels (the 165 × 112.2 box at device pixel ratio 1 and 2), 4 samples, lit 8 pixels at a
// time where the processor can and 4 at a time; the same through the host into an overlay
// image; advancing the character's actions alone; and a whole scene at 60 frames per second,
// reported as the share of one core it takes ("core", process CPU time over the scene's
// length). No display needed.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "characters3d/dino_semplice.h"
#include "characters3d/render/rasterizzatore.h"
#include "characters3d/vista/dino_3d_view.h"
#include "scena_intera.h"

using namespace ciarlino;

namespace {

void BM_FotogrammaRender(benchmark::State& stato) {
    Rasterizzatore::impostaOttoPixel(stato.range(1) == 8);
    if (stato.range(1) == 8 && !Rasterizzatore::ottoPixel()) {
        stato.SkipWithError("this processor lights four pixels at a time");
        return;
    }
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
    Rasterizzatore::impostaOttoPixel(true);
}
BENCHMARK(BM_FotogrammaRender)
    ->ArgNames({"scala", "pixel"})
    ->ArgsProduct({{1, 2}, {8, 4}})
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

// The procedural dinosaur through a whole scene.
void BM_ScenaIntera(benchmark::State& stato) {
    misuraScenaIntera(stato, QStringLiteral("dino"), {});
}
BENCHMARK(BM_ScenaIntera)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
