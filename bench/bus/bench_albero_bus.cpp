// Cost of one watcher poll over the bus tree, by number of live notifications.
#include <benchmark/benchmark.h>

#include "intake/bus/albero_bus.h"
#include "intake/notifiche_watcher.h"

namespace ciarlino {
namespace {

// Hands the watcher the bus tree without a live bus: each request builds the application element
// anew from the shared state, and the trust check passes whatever it is asked.
class Sorgente final : public Accessibilita {
public:
    explicit Sorgente(std::shared_ptr<StatoAlbero> s) : stato(std::move(s)) {}
    bool fidato(bool) override { return true; }
    Elemento appCentroNotifiche() override { return creaApplicazioneBus(stato); }
    std::shared_ptr<StatoAlbero> stato;
};

void pollDelWatcher(benchmark::State& state) {
    double ora = 1000;
    // The clock captures `ora` by reference, so `ora` is declared first and outlives both the
    // state and the watcher.
    auto stato = std::make_shared<StatoAlbero>([&ora] { return ora; }, nullptr);
    stato->monitorVivo = true;
    for (int k = 0; k < state.range(0); ++k) {
        ChiamataNotify c;
        c.mittente = ":1.5";
        c.destinazione = "org.freedesktop.Notifications";
        // Starts at 1 because zero is not a valid D-Bus serial. The reply below repeats it and
        // goes back to the caller, ":1.5", which pairs the two: k = 0 gives serial 1 and
        // notification id 1.
        c.serial = static_cast<quint64>(k + 1);
        c.nomeApp = "Messaggi";
        c.titolo = QStringLiteral("Mittente %1").arg(k);
        c.corpo = QStringLiteral("Un messaggio di media lunghezza, numero %1").arg(k);
        stato->vive.applica(c);
        stato->vive.applica(
            RispostaBus{":1.3", ":1.5", c.serial, true, static_cast<quint32>(k + 1)});
    }
    Sorgente sorgente(stato);
    NotificheWatcher watcher(sorgente, [&ora] { return ora; });
    watcher.nascondiBannerOriginale = false;
    // Time stands still: every window stays alive, and its signature stays seen.
    for (auto _ : state) watcher.controlla();
}
// Zero notifications gives the fixed cost of a poll, to subtract from the others.
BENCHMARK(pollDelWatcher)->Arg(0)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ciarlino

BENCHMARK_MAIN();
