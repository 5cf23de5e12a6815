// Soak of the bus source: floods of notifications (2,000 in 10 s, twice, by
// default) sent over the session bus while the real watcher polls the tree every
// 0.08 s and hides every banner it reports. Run it inside the headless desktop
// (scripts/soak-notifiche.sh). For each flood it prints the heap in use and the
// resident size before, at the peak and after, the largest number of windows,
// how long a window stayed after its notification was closed (from the daemon's
// NotificationClosed) and the longest a window lived; it exits with 1 when the
// heap does not come back to its level or a window outlives the bound.
//   soak_notifiche_bus [NOTIFICHE [SECONDI [ONDATE [solo-albero]]]]
#include <malloc.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "intake/bus/centro_notifiche_bus.h"
#include "intake/bus/notifiche_vive.h"
#include "intake/lettura_banner.h"
#include "intake/notifiche_watcher.h"

using namespace ciarlino;

namespace {

struct Memoria {
    double heapKiB = 0;
    double rssKiB = 0;
};

Memoria misura() {
    malloc_trim(0);
    Memoria m;
    m.heapKiB = static_cast<double>(mallinfo2().uordblks) / 1024.0;
    std::ifstream statm("/proc/self/statm");
    long pagine = 0, residenti = 0;
    statm >> pagine >> residenti;
    m.rssKiB = static_cast<double>(residenti) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
    return m;
}

// What the flooding client learns: the id of each notification it sent and the
// time the daemon reported it closed.
struct Registro {
    std::mutex m;
    QHash<QString, quint32> idPerTitolo;
    QHash<QString, double> inviataPerTitolo;
    QHash<quint32, double> chiusaPerId;
    int errori = 0;
};

struct Invio {
    Registro* registro;
    QString titolo;
};

int risposta(sd_bus_message* m, void* dati, sd_bus_error*) {
    std::unique_ptr<Invio> invio(static_cast<Invio*>(dati));
    uint32_t id = 0;
    std::lock_guard<std::mutex> l(invio->registro->m);
    if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "u", &id) < 0)
        ++invio->registro->errori;
    else
        invio->registro->idPerTitolo.insert(invio->titolo, id);
    return 0;
}

int chiusura(sd_bus_message* m, void* dati, sd_bus_error*) {
    auto* r = static_cast<Registro*>(dati);
    uint32_t id = 0, motivo = 0;
    if (sd_bus_message_read(m, "uu", &id, &motivo) >= 0) {
        std::lock_guard<std::mutex> l(r->m);
        r->chiusaPerId.insert(id, adessoDiSistema());
    }
    return 0;
}

void lavora(sd_bus* bus) {
    while (sd_bus_process(bus, nullptr) > 0) {
    }
}

// Sends at a steady pace without waiting for each reply, as many applications at
// once would: the daemon answers at its own speed.
void inonda(int totale, double durata, Registro& r, std::atomic<bool>& finito,
            std::atomic<bool>& basta) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        r.errori = totale;
        finito = true;
        return;
    }
    // The daemon's NotificationClosed comes to us, the sender.
    sd_bus_add_match(
        bus, nullptr,
        "type='signal',interface='org.freedesktop.Notifications',member='NotificationClosed'",
        chiusura, &r);
    const auto inizio = std::chrono::steady_clock::now();
    for (int k = 0; k < totale; ++k) {
        const auto quando = inizio + std::chrono::duration<double>(durata * k / totale);
        while (std::chrono::steady_clock::now() < quando) {
            lavora(bus);
            const auto resta = std::chrono::duration_cast<std::chrono::microseconds>(
                quando - std::chrono::steady_clock::now());
            if (resta.count() > 0) sd_bus_wait(bus, static_cast<uint64_t>(resta.count()));
        }
        const QByteArray titolo = QByteArray("soak ") + QByteArray::number(k);
        auto invio = std::make_unique<Invio>(Invio{&r, QString::fromUtf8(titolo)});
        {
            std::lock_guard<std::mutex> l(r.m);
            r.inviataPerTitolo.insert(invio->titolo, adessoDiSistema());
        }
        if (sd_bus_call_method_async(
                bus, nullptr, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                "org.freedesktop.Notifications", "Notify", risposta, invio.get(), "susssasa{sv}i",
                "Soak", 0u, "", titolo.constData(), "Un corpo <b>con</b> markup &amp; testo", 0, 0,
                -1) >= 0) {
            invio.release();  // the reply callback owns it now
        } else {
            std::lock_guard<std::mutex> l(r.m);
            ++r.errori;
        }
    }
    finito = true;
    while (!basta) {
        lavora(bus);
        sd_bus_wait(bus, 100'000);
    }
    sd_bus_flush_close_unref(bus);
}

}  // namespace

// The figures of one flood.
struct Giro {
    Memoria prima, picco, dopo;
    double durataOndata = 0;
    int errori = 0;
    int riportate = 0;
    int nascoste = 0;
    int finestreViste = 0;
    int finestreMassime = 0;
    int chiuseDalDemone = 0;
    double sfora = 0;        // the longest a window stayed after its notification was closed
    double vitaMassima = 0;  // the longest a window lived, from its call
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int totale = argc > 1 ? std::atoi(argv[1]) : 2000;
    const double durata = argc > 2 ? std::atof(argv[2]) : 10.0;
    const int giri = argc > 3 ? std::atoi(argv[3]) : 2;
    // "solo-albero": the tree is sampled but no watcher polls it, to tell the
    // source's memory from the watcher's.
    const bool conWatcher = !(argc > 4 && std::strcmp(argv[4], "solo-albero") == 0);

    int righeBus = 0;
    CentroNotificheBus centro([&](const QString& r) {
        ++righeBus;
        std::printf("[bus] %s\n", qPrintable(r));
    });
    int riportate = 0;
    int nascoste = 0;
    NotificheWatcher watcher(centro, orologioDiSistema(), [&](const QString& r) {
        if (r.startsWith(QLatin1String("NOTIFICA letta"))) ++riportate;
        if (r.endsWith(QLatin1String("chiuso: true"))) ++nascoste;
    });
    watcher.nascondiBannerOriginale = true;
    if (conWatcher) watcher.avvia();

    std::unique_ptr<Registro> registro;
    std::atomic<bool> finito = false;
    std::atomic<bool> basta = false;
    std::thread flusso;
    QHash<QString, double> vistaUltima;  // title -> last poll that saw its window
    QList<Giro> risultati;
    Giro giro;
    double inizioFase = adessoDiSistema();
    enum class Fase { Attesa, Ondata, Scarico, Riposo } fase = Fase::Attesa;

    // The figures of the flood that just drained; the soak's own records are then
    // dropped, so that the next measure sees only what the program holds.
    const auto chiudiGiro = [&] {
        giro.riportate = riportate;
        giro.nascoste = nascoste;
        giro.finestreViste = static_cast<int>(vistaUltima.size());
        giro.errori = registro->errori;
        for (auto it = vistaUltima.constBegin(); it != vistaUltima.constEnd(); ++it) {
            const double inviata = registro->inviataPerTitolo.value(it.key(), it.value());
            giro.vitaMassima = std::max(giro.vitaMassima, it.value() - inviata);
            const auto id = registro->idPerTitolo.constFind(it.key());
            if (id == registro->idPerTitolo.constEnd()) continue;
            const auto chiusa = registro->chiusaPerId.constFind(*id);
            if (chiusa == registro->chiusaPerId.constEnd()) continue;
            ++giro.chiuseDalDemone;
            giro.sfora = std::max(giro.sfora, it.value() - *chiusa);
        }
        registro.reset();
        vistaUltima = {};
        riportate = nascoste = 0;
    };

    QTimer campione;
    QObject::connect(&campione, &QTimer::timeout, [&] {
        const double ora = adessoDiSistema();
        const auto applicazione = centro.appCentroNotifiche();
        const auto finestre =
            applicazione ? LetturaBanner::attr(applicazione, AX::Windows) : std::nullopt;
        const int n = finestre ? static_cast<int>(finestre->elementi.size()) : 0;
        giro.finestreMassime = std::max(giro.finestreMassime, n);
        if (finestre && fase != Fase::Riposo) {
            for (const Elemento& f : finestre->elementi) {
                QStringList testi;
                LetturaBanner::raccogli(f, testi, 0);
                if (!testi.isEmpty()) vistaUltima.insert(testi.first(), ora);
            }
        }
        switch (fase) {
            case Fase::Attesa:
                if (ora - inizioFase >= 2.0) {
                    giro.prima = misura();
                    giro.picco = giro.prima;
                    registro = std::make_unique<Registro>();
                    finito = basta = false;
                    inizioFase = ora;
                    fase = Fase::Ondata;
                    flusso = std::thread(inonda, totale, durata, std::ref(*registro),
                                         std::ref(finito), std::ref(basta));
                }
                break;
            case Fase::Ondata: {
                const Memoria m = misura();
                giro.picco.heapKiB = std::max(giro.picco.heapKiB, m.heapKiB);
                giro.picco.rssKiB = std::max(giro.picco.rssKiB, m.rssKiB);
                if (finito) {
                    giro.durataOndata = ora - inizioFase;
                    inizioFase = ora;
                    fase = Fase::Scarico;
                }
                break;
            }
            case Fase::Scarico:
                if ((centro.numeroNotificheVive() == 0 && centro.numeroChiamateInAttesa() == 0 &&
                     ora - inizioFase > 2.0) ||
                    ora - inizioFase > NotificheVive::durataMassima + 15) {
                    basta = true;
                    flusso.join();
                    chiudiGiro();
                    inizioFase = ora;
                    fase = Fase::Riposo;
                }
                break;
            case Fase::Riposo:
                // The watcher forgets a signature one second after its window went;
                // messages still in flight settle: the lowest of a few measures counts.
                if (ora - inizioFase >= 1.5) {
                    const Memoria m = misura();
                    if (giro.dopo.heapKiB == 0 || m.heapKiB < giro.dopo.heapKiB) giro.dopo = m;
                }
                if (ora - inizioFase >= 3.0) {
                    risultati.append(giro);
                    giro = Giro();
                    inizioFase = ora;
                    fase = Fase::Attesa;
                    if (risultati.size() == giri) app.quit();
                }
                break;
        }
    });
    campione.start(80);
    app.exec();

    bool memoriaOk = true;
    bool vitaOk = true;
    for (int k = 0; k < risultati.size(); ++k) {
        const Giro& g = risultati[k];
        std::printf("--- ondata %d\n", k + 1);
        std::printf("notifiche inviate: %d in %.1f s (senza risposta del demone: %d)\n", totale,
                    g.durataOndata, g.errori);
        std::printf(
            "riportate dal watcher: %d, banner chiusi: %d, finestre viste: %d, al massimo insieme: "
            "%d\n",
            g.riportate, g.nascoste, g.finestreViste, g.finestreMassime);
        std::printf(
            "chiusure viste dal mittente: %d; una finestra e' rimasta al piu' %.3f s dopo la "
            "chiusura\n",
            g.chiuseDalDemone, g.sfora);
        std::printf("vita piu' lunga di una finestra: %.3f s dalla chiamata (limite %.0f s)\n",
                    g.vitaMassima, NotificheVive::durataMassima);
        std::printf("heap in uso: prima %.0f KiB, picco %.0f KiB, dopo %.0f KiB\n", g.prima.heapKiB,
                    g.picco.heapKiB, g.dopo.heapKiB);
        std::printf("memoria residente: prima %.0f KiB, picco %.0f KiB, dopo %.0f KiB\n",
                    g.prima.rssKiB, g.picco.rssKiB, g.dopo.rssKiB);
        // Back to its level: the first flood warms caches once (sd-bus buffers, hash
        // tables at their largest), so the level is the heap after it; every later
        // flood must end within 64 KiB of that.
        if (k > 0) memoriaOk = memoriaOk && g.dopo.heapKiB <= risultati[0].dopo.heapKiB + 64;
        // No window past the bound (one poll of slack, and a swamped daemon's close timeout).
        vitaOk = vitaOk && g.sfora <= NotificheVive::durataMassima &&
                 g.vitaMassima <= NotificheVive::durataMassima + 1.0;
    }
    if (risultati.size() < 2) std::printf("(una sola ondata: la memoria non si confronta)\n");
    std::printf("righe del bus nel log: %d\n", righeBus);
    std::printf("esito: memoria %s, durata delle finestre %s\n", memoriaOk ? "ok" : "NON tornata",
                vitaOk ? "ok" : "OLTRE il limite");
    return memoriaOk && vitaOk ? 0 : 1;
}
