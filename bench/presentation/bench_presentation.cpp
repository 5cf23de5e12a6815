// Cost of one frame of the scene as the overlay paints it: W = 1280 points, device pixel
// ratio 2, flat figure, bubble shown. The bubble's layout and shadow blur are made once per
// scene; the counter "bubbleRenders" shows how many were made during the timed loop (0).
// "poolWakeups" counts, per frame, how often Qt's pooled painting threads were woken for a
// large fill; CIARLINO_STRISCE=0 draws as Qt does in one go, to compare with.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_presentation

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdlib>
#include <fstream>
#include <string>

#include "comune/gui/strisce.h"
#include "comune/pianificatore.h"
#include "presentation/dino_scene.h"
#include "presentation/dino_view.h"
#include "presentation/fumetto.h"
#include "presentation/motore_simulato.h"
#include "presentation/voce.h"

using namespace ciarlino;

namespace {

constexpr double inizio = 1767225600.0;

// How many times Qt's pooled painting threads have gone to sleep so far (each sleep follows a
// wake-up): the raster engine's hand-offs of large fills to its thread pool. Linux only; 0
// where /proc is missing.
long sonniDelPool() {
    long totale = 0;
    const QDir compiti(QStringLiteral("/proc/self/task"));
    for (const QString& id : compiti.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::string cartella = "/proc/self/task/" + id.toStdString();
        std::ifstream nome(cartella + "/comm");
        std::string riga;
        std::getline(nome, riga);
        if (riga.rfind("Thread (pooled)", 0) != 0) continue;
        std::ifstream stato(cartella + "/status");
        while (std::getline(stato, riga)) {
            const std::string chiave = "voluntary_ctxt_switches:";
            if (riga.rfind(chiave, 0) == 0) totale += std::stol(riga.substr(chiave.size()));
        }
    }
    return totale;
}

// The pool's sleeps per iteration, as a counter of `stato` (call after the loop, with the
// count taken before it).
void contaSonni(benchmark::State& stato, long prima) {
    stato.counters["poolWakeups"] = benchmark::Counter(static_cast<double>(sonniDelPool() - prima),
                                                       benchmark::Counter::kAvgIterations);
}

// A scene advanced to `t` seconds after its start, painted repeatedly at that moment.
void fotogramma(benchmark::State& stato, double t, bool grafica3D) {
    PianificatoreVirtuale tempo(inizio);
    // Reading aloud is off: a voice that never speaks.
    Voce voce(std::make_unique<MotoreSimulato>(tempo.orologio(), 0));
    AmbienteScena ambiente;
    ambiente.pianificatore = &tempo;
    ambiente.orologio = tempo.orologio();
    ambiente.voce = &voce;
    DinoScene scena(
        QStringLiteral("Giulia"),
        QStringLiteral("Ci vediamo alle 8 al solito posto? Porto io le pizze."),
        QStringLiteral("dino"), grafica3D, false, [] {}, ambiente);
    scena.avvia();
    tempo.avanzaFinoA(inizio + t);
    const QSizeF area(1280, 300);
    const double dpr = 2;
    QImage img((area * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    {
        // The first frame renders the bubble's image (layout was done at construction).
        QPainter p(&img);
        scena.disegna(p, area, inizio + t);
    }
    const long prima = Fumetto::immaginiPreparate();
    const long sonni = sonniDelPool();
    double dt = 0;
    for (auto _ : stato) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        // The clock moves a little each frame, as on screen.
        scena.disegna(p, area, inizio + t + dt);
        dt += 1e-6;
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    contaSonni(stato, sonni);
    stato.counters["bubbleRenders"] =
        benchmark::Counter(static_cast<double>(Fumetto::immaginiPreparate() - prima));
}

void BM_FrameTalking(benchmark::State& s) { fotogramma(s, 3.0, false); }
void BM_FrameBubbleSpringing(benchmark::State& s) { fotogramma(s, 1.80, false); }
void BM_FrameWalkingIn(benchmark::State& s) { fotogramma(s, 0.5, false); }
void BM_FrameTalking3DStandIn(benchmark::State& s) { fotogramma(s, 3.0, true); }

void BM_ClearOnly(benchmark::State& stato) {
    QImage img(QSize(2560, 600), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : stato) {
        img.fill(Qt::transparent);
        benchmark::DoNotOptimize(img.constBits());
    }
}

// What is kept out of the frame loop: laying the texts out and rendering the bubble with its
// blurred shadow, once per scene.
void BM_BubbleOncePerScene(benchmark::State& stato) {
    for (auto _ : stato) {
        Fumetto f(QStringLiteral("Giulia"),
                  QStringLiteral("Ci vediamo alle 8 al solito posto? Porto io le pizze."));
        benchmark::DoNotOptimize(f.immagine(2).constBits());
    }
}

// One frame of the flat figure alone, as the scene paints it (box at a fractional x, scale
// 0.7), into an image the size of its box at device pixel ratio `range(0)` / 2. The clock moves
// by a 60th of a second each frame, so the tail, the bob and (walking) the legs move as on
// screen. `range(1)`: 0 standing and looking, 1 talking (mouth half open), 2 walking.
void BM_FlatFigureFrame(benchmark::State& stato) {
    const double dpr = static_cast<double>(stato.range(0)) / 2;
    const int stato_ = static_cast<int>(stato.range(1));
    const bool camminando = stato_ == 2;
    const double bocca = stato_ == 1 ? 0.5 : 0;
    const double guarda = camminando ? 0 : 1;
    const QSizeF area(150, 130);
    QImage img((area * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    double t = 1000.26;  // eyes open for the first 3.3 s of frames
    const long sonni = sonniDelPool();
    for (auto _ : stato) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(10.37, 10);
        p.scale(DinoScene::scala, DinoScene::scala);
        DinoView::disegnaPosa(p, DinoView(camminando, bocca, guarda, 1 - bocca).posa(t));
        p.end();
        t += 1.0 / 60;
        benchmark::DoNotOptimize(img.constBits());
    }
    contaSonni(stato, sonni);
}
BENCHMARK(BM_FlatFigureFrame)
    ->ArgNames({"dprx2", "stato"})
    ->ArgsProduct({{2, 3, 4}, {0, 1, 2}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// What a new still pose costs once: a pose seen for the first time is drawn, the same pose in
// the next frame makes the kept image of the parts that stayed (every part but the tail).
// Each iteration shows a pose never seen before (the pupils a millionth of a point further)
// twice.
void BM_FlatFigureNewStillPose(benchmark::State& stato) {
    const double dpr = static_cast<double>(stato.range(0)) / 2;
    const QSizeF area(150, 130);
    QImage img((area * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    double t = 1000.26, guarda = 0;
    for (auto _ : stato) {
        guarda += 1e-6;
        for (int volta = 0; volta < 2; ++volta) {
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(10.37, 10);
            p.scale(DinoScene::scala, DinoScene::scala);
            DinoView::disegnaPosa(p, DinoView(false, 0, guarda, 1).posa(t));
            p.end();
            t += 1.0 / 60;
        }
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_FlatFigureNewStillPose)
    ->ArgName("dprx2")
    ->DenseRange(2, 4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_FrameTalking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBubbleSpringing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWalkingIn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTalking3DStandIn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMicrosecond);
// The tallest bubble an 800-point overlay allows (a body of 9,999 line feeds), at ratio 2.
void BM_BubbleTallestOncePerScene(benchmark::State& stato) {
    const QString righe = QString(9999, QLatin1Char('\n')) + QStringLiteral("fine");
    for (auto _ : stato) {
        Fumetto f(QStringLiteral("Giulia"), righe, 800 - 14 - 16);
        benchmark::DoNotOptimize(f.immagine(2).constBits());
    }
}

BENCHMARK(BM_BubbleOncePerScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BubbleTallestOncePerScene)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariable("CIARLINO_STRISCE") == QLatin1String("0"))
        Strisce::impostaAttive(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
