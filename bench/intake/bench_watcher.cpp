// One watcher poll over a notification centre of three banners and two widget
// windows of about 40 elements each, with and without the widget-window cache.
#include <benchmark/benchmark.h>

#include "intake/albero_in_memoria.h"
#include "intake/notifiche_watcher.h"

using namespace ciarlino;

namespace {

using Nodo = std::shared_ptr<NodoInMemoria>;

Nodo nodo(const QString& ruolo) {
    auto n = NodoInMemoria::crea();
    n->conTesto(AX::Role, ruolo);
    return n;
}

Nodo testo(const QString& valore) {
    auto n = nodo(AX::StaticText);
    n->conTesto(AX::Value, valore).conAzioni({});
    return n;
}

// A banner as a notification centre lays it out: header, texts, attachments and
// buttons in nested groups; 40 elements, 6 levels deep.
Nodo banner(int i, quint64 hash) {
    auto finestra = nodo(QStringLiteral("AXWindow"));
    finestra->conTesto(AX::Subrole, QStringLiteral("AXNotificationCenterBanner"))
        .conAzioni({QStringLiteral("AXRaise")})
        .conHash(hash);
    auto gruppo = nodo(QStringLiteral("AXGroup"));
    gruppo->conTesto(AX::Subrole, QStringLiteral("AXNotificationCenterBanner"))
        .conTesto(AX::Description, QStringLiteral("Messaggi, Mittente %1, Testo %1").arg(i))
        .conAzioni({QStringLiteral("AXPress"), QStringLiteral("Close")});
    finestra->conFiglio(gruppo);
    int elementi = 2;
    auto intestazione = nodo(QStringLiteral("AXGroup"));
    intestazione->conFiglio(nodo(QStringLiteral("AXImage")))
        .conFiglio(testo(QStringLiteral("Messaggi")))
        .conFiglio(testo(QStringLiteral("ora")));
    gruppo->conFiglio(intestazione);
    elementi += 4;
    auto contenuto = nodo(QStringLiteral("AXGroup"));
    contenuto->conFiglio(testo(QStringLiteral("Mittente %1").arg(i)))
        .conFiglio(testo(
            QStringLiteral("Testo %1 della notifica, abbastanza lungo da andare a capo").arg(i)))
        .conFiglio(testo(QStringLiteral("Messaggi")));  // a repeat, dropped
    gruppo->conFiglio(contenuto);
    elementi += 4;
    // Nested decoration down to depth 6.
    while (elementi < 40) {
        auto livello = nodo(QStringLiteral("AXGroup"));
        auto sotto = livello;
        for (int d = 0; d < 3 && elementi < 40; ++d, ++elementi) {
            auto n = nodo(d == 2 ? QStringLiteral("AXButton") : QStringLiteral("AXGroup"));
            n->conAzioni({QStringLiteral("AXPress")});
            sotto->conFiglio(n);
            sotto = n;
        }
        gruppo->conFiglio(livello);
        ++elementi;
    }
    return finestra;
}

Nodo widget(quint64 hash) {
    auto finestra = nodo(QStringLiteral("AXWindow"));
    finestra->conHash(hash);
    for (int i = 0; i < 13; ++i) {
        auto g = nodo(QStringLiteral("AXGroup"));
        g->conTesto(AX::Identifier, QStringLiteral("widget-local-%1").arg(i));
        auto t = testo(QStringLiteral("%1°").arg(i));
        g->conFiglio(t).conFiglio(nodo(QStringLiteral("AXImage")));
        finestra->conFiglio(g);
    }
    return finestra;
}

struct Centro {
    AlberoInMemoria albero;
    Nodo widget1 = widget(100), widget2 = widget(101);
    double t = 0;
    NotificheWatcher watcher{albero, [this] { return t; }};
    Centro() {
        albero.finestre =
            QList<Elemento>{banner(1, 1), widget1, banner(2, 2), widget2, banner(3, 3)};
        watcher.nascondiBannerOriginale = false;
        watcher.allaNotifica = [](const NotificaLetta&) {};
        t += 0.08;
        watcher.controlla();  // the first poll reports; later ones are the steady state
    }
};

void BM_poll_conCacheWidget(benchmark::State& state) {
    Centro c;
    for (auto _ : state) {
        c.t += 0.08;
        c.watcher.controlla();
    }
}
BENCHMARK(BM_poll_conCacheWidget);

void BM_poll_senzaCacheWidget(benchmark::State& state) {
    Centro c;
    quint64 h = 1000;
    for (auto _ : state) {
        // New identities every poll: the widget windows are walked again each time.
        c.widget1->conHash(h++);
        c.widget2->conHash(h++);
        c.t += 0.08;
        c.watcher.controlla();
    }
}
BENCHMARK(BM_poll_senzaCacheWidget);

}  // namespace

BENCHMARK_MAIN();
