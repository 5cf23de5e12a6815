// ciarlino-replay FILE: plays a fixture timeline of the notification centre's
// windows through the watcher with a virtual clock and prints what it did.
#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <cstdio>

#include "comune/pulizia_testo.h"
#include "intake/albero_in_memoria.h"
#include "intake/notifiche_watcher.h"

using namespace ciarlino;

namespace {

// Virtual seconds between two polls; no real time passes, the loop just moves the clock on.
constexpr double intervallo = 0.08;
// Polling goes on this many virtual seconds past the last snapshot, so late reactions of the
// watcher still get printed.
constexpr double coda = 2.0;
// Poll times are multiples of 0.08 computed in floating point: compare with a margin.
constexpr double margine = 1e-9;

// Two decimals show each poll time exactly, since they are multiples of 0.08.
void stampa(double t, const QString& riga) {
    std::fputs(QStringLiteral("t=%1 ").arg(t, 0, 'f', 2).toUtf8().constData(), stdout);
    std::fputs(riga.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList argomenti = app.arguments();
    // The program name counts, so 2 means exactly one FILE. Bad usage, an unreadable file and a
    // failed load all return 2.
    if (argomenti.size() != 2) {
        std::fputs("uso: ciarlino-replay FILE\n", stderr);
        return 2;
    }
    const QString percorso = argomenti[1];
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ciarlino-replay: %s: %s\n", percorso.toLocal8Bit().constData(),
                     file.errorString().toLocal8Bit().constData());
        return 2;
    }
    QString errore;
    const auto cronologia = caricaCronologia(file.readAll(), &errore);
    if (!cronologia) {
        std::fprintf(stderr, "ciarlino-replay: %s: %s\n", percorso.toLocal8Bit().constData(),
                     errore.toUtf8().constData());
        return 2;
    }

    AlberoInMemoria albero;
    albero.processo = false;  // before the first snapshot there is no notification centre
    double t = 0;
    // Both lambdas hold t by reference: the loop's assignment to t is what advances the watcher's
    // clock and stamps its lines.
    NotificheWatcher watcher(
        albero, [&t] { return t; }, [&t](const QString& riga) { stampa(t, riga); });
    watcher.allaNotifica = [&t](const NotificaLetta& n) {
        stampa(t, QStringLiteral("allaNotifica: ") +
                      elencoTraVirgolette({n.titolo, n.testo, n.app.value_or(QString())}));
    };
    if (cronologia->nascondi) watcher.deveNascondere = [v = *cronologia->nascondi] { return v; };

    const auto& istantanee = cronologia->istantanee;
    const double ultima = istantanee.isEmpty() ? 0.0 : istantanee.last().t;
    qsizetype prossima = 0;
    for (long k = 1;; ++k) {
        // Multiplying instead of adding up keeps rounding errors from accumulating.
        t = intervallo * static_cast<double>(k);
        // With no snapshots the limit is 2.0, and the margin keeps poll 25 (t=2.00) in.
        if (t > ultima + coda + margine) break;
        // Snapshots must be in time order. Those at 0.10 and 0.15 are both applied at poll 0.16,
        // so the watcher sees only the second.
        while (prossima < istantanee.size() && istantanee[prossima].t <= t + margine) {
            const Istantanea& ist = istantanee[prossima++];
            albero.fidatoValore = ist.fidato;
            albero.processo = ist.processo;
            albero.finestre = ist.finestre;
        }
        watcher.controlla();
    }
    std::fflush(stdout);
    return 0;
}
