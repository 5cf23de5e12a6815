/*
 * Plays one scripted scene per benchmark iteration through a fresh view, feeding it timed flag
 * changes and painting every frame into one reused overlay. Frames follow each other without
 * waiting, so scene time is computed from the frame number, and CPU time is divided by the scene's
 * nominal length.
 */
#include "scena_intera.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <ctime>
#include <tuple>
#include <vector>

#include "characters3d/vista/dino_3d_view.h"

namespace ciarlino {
namespace {

// Sums the time of all the process's threads, so the share can exceed 1.
double cpuDelProcesso() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

}  // namespace

void misuraScenaIntera(benchmark::State& stato, const QString& nome,
                       const CaricaPersonaggio& carica) {
    // Must stay sorted by time: the cursor below stops at the first change still to come.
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
        // Built after the first CPU reading, so making the figure counts too.
        Dino3DView vista(nome, carica);
        std::size_t prossimo = 0;
        // 6.23 × 60 = 373.8, so i runs from 0 to 373: 374 frames.
        for (int i = 0; i / 60.0 <= durata; ++i) {
            const double t = i / 60.0;
            // Changes fall due before the frame is painted and keep their own time: the one at
            // 2.53 is applied at frame 152 (t = 2.533) but passed as 2.53.
            for (; prossimo < cambi.size() && std::get<0>(cambi[prossimo]) <= t; ++prossimo)
                vista.cambia(std::get<1>(cambi[prossimo]), std::get<2>(cambi[prossimo]),
                             std::get<0>(cambi[prossimo]));
            overlay.fill(Qt::transparent);
            QPainter p(&overlay);
            vista.disegna(p, QRectF(1099, 10, 165, 112.2), t);
        }
        // Overwritten each time, so the counter holds the last iteration's share; 0.623 s of CPU
        // gives 0.1.
        quota = (cpuDelProcesso() - cpu0) / durata;
    }
    stato.counters["core"] = quota;
}

}  // namespace ciarlino

// The 3D benchmarks' program: offscreen unless a platform is named.
int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
