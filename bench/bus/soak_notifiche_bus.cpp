// Soak of the bus source: a flood of notifications (2,000 in 10 s by default)
// sent over the session bus while the real watcher polls the tree every 0.08 s
// and hides every banner it reports. Run it inside the headless desktop
// (scripts/soak-notifiche.sh). It prints the heap in use and the resident size
// before, at the peak and after, the largest number of windows, and by how much
// a window outlived its notification (from the daemon's NotificationClosed), and
// exits with 1 when memory does not come back or a window outlives the bound.
#include <QCoreApplication>
#include <QHash>
#include <QTimer>

#include <systemd/sd-bus.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "intake/bus/centro_notifiche_bus.h"
#include "intake/bus/notifiche_vive.h"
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
void inonda(int totale, double durata, Registro& r, std::atomic<bool>& finito, std::atomic<bool>& basta) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        r.errori = totale;
        finito = true;
        return;
    }
    // The daemon's NotificationClosed comes to us, the sender.
    sd_bus_add_match(bus, nullptr,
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
        if (sd_bus_call_method_async(bus, nullptr, "org.freedesktop.Notifications",
                                     "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                     "Notify", risposta, invio.get(), "susssasa{sv}i", "Soak", 0u, "",
                                     titolo.constData(), "Un corpo <b>con</b> markup &amp; testo", 0, 0,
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int totale = argc > 1 ? std::atoi(argv[1]) : 2000;
    const double durata = argc > 2 ? std::atof(argv[2]) : 10.0;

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
    watcher.avvia();

    Registro registro;
    std::atomic<bool> finito = false;
    std::atomic<bool> basta = false;
    std::thread flusso;

    QHash<QString, double> vistaUltima;  // title -> last poll that saw its window
    int finestreMassime = 0;
    Memoria base, picco, dopo;
    double inizioOndata = 0, fineOndata = 0;
    enum class Fase { Attesa, Ondata, Scarico, Fatto } fase = Fase::Attesa;
    const double avvio = adessoDiSistema();

    QTimer campione;
    QObject::connect(&campione, &QTimer::timeout, [&] {
        const double ora = adessoDiSistema();
        const auto applicazione = centro.appCentroNotifiche();
        const auto finestre =
            applicazione ? NotificheWatcher::attr(applicazione, AX::Windows) : std::nullopt;
        const int n = finestre ? static_cast<int>(finestre->elementi.size()) : 0;
        finestreMassime = std::max(finestreMassime, n);
        if (finestre) {
            for (const Elemento& f : finestre->elementi) {
                QStringList testi;
                NotificheWatcher::raccogli(f, testi, 0);
                if (!testi.isEmpty()) vistaUltima.insert(testi.first(), ora);
            }
        }
        switch (fase) {
            case Fase::Attesa:
                if (ora - avvio >= 2.0) {
                    base = misura();
                    inizioOndata = ora;
                    fase = Fase::Ondata;
                    flusso = std::thread(inonda, totale, durata, std::ref(registro), std::ref(finito),
                                         std::ref(basta));
                }
                break;
            case Fase::Ondata: {
                const Memoria m = misura();
                picco.heapKiB = std::max(picco.heapKiB, m.heapKiB);
                picco.rssKiB = std::max(picco.rssKiB, m.rssKiB);
                if (finito) {
                    fineOndata = ora;
                    fase = Fase::Scarico;
                }
                break;
            }
            case Fase::Scarico:
                if ((centro.numeroNotificheVive() == 0 && centro.numeroChiamateInAttesa() == 0 &&
                     ora - fineOndata > 2.0) ||
                    ora - fineOndata > NotificheVive::durataMassima + 15) {
                    fase = Fase::Fatto;
                    basta = true;
                    flusso.join();
                    watcher.nascondiBannerOriginale = false;
                    // Let the watcher forget its signatures (one second) before the last measure.
                    QTimer::singleShot(1500, [&] {
                        dopo = misura();
                        app.quit();
                    });
                }
                break;
            case Fase::Fatto:
                break;
        }
    });
    campione.start(80);
    app.exec();

    // How long each window stayed after its notification was closed, and how old it got.
    double sfora = -1e9, vitaMassima = 0;
    int chiuseDalDemone = 0;
    {
        std::lock_guard<std::mutex> l(registro.m);
        for (auto it = vistaUltima.constBegin(); it != vistaUltima.constEnd(); ++it) {
            const double inviata = registro.inviataPerTitolo.value(it.key(), it.value());
            vitaMassima = std::max(vitaMassima, it.value() - inviata);
            const auto id = registro.idPerTitolo.constFind(it.key());
            if (id == registro.idPerTitolo.constEnd()) continue;
            const auto chiusa = registro.chiusaPerId.constFind(*id);
            if (chiusa == registro.chiusaPerId.constEnd()) continue;
            ++chiuseDalDemone;
            sfora = std::max(sfora, it.value() - *chiusa);
        }
    }
    std::printf("notifiche inviate: %d in %.1f s (errori %d)\n", totale, fineOndata - inizioOndata, registro.errori);
    std::printf("riportate dal watcher: %d, banner chiusi: %d, finestre viste: %lld, al massimo insieme: %d\n",
                riportate, nascoste, static_cast<long long>(vistaUltima.size()), finestreMassime);
    std::printf("chiusure viste dal mittente: %d; una finestra e' rimasta al piu' %.3f s dopo la chiusura\n",
                chiuseDalDemone, std::max(sfora, 0.0));
    std::printf("vita piu' lunga di una finestra: %.3f s (limite %.0f s)\n", vitaMassima,
                NotificheVive::durataMassima);
    std::printf("heap in uso: prima %.0f KiB, picco %.0f KiB, dopo %.0f KiB\n", base.heapKiB, picco.heapKiB,
                dopo.heapKiB);
    std::printf("memoria residente: prima %.0f KiB, picco %.0f KiB, dopo %.0f KiB\n", base.rssKiB, picco.rssKiB,
                dopo.rssKiB);
    std::printf("righe del bus nel log: %d\n", righeBus);
    // Back to the baseline: within 256 KiB of heap (Qt's and the allocator's own caches).
    const bool memoriaOk = dopo.heapKiB <= base.heapKiB + 256;
    // A window never lives past the bound, after its notification or at all
    // (one poll and a busy daemon's reply of slack).
    const bool vitaOk = sfora <= NotificheVive::durataMassima && vitaMassima <= NotificheVive::durataMassima + 1.5;
    std::printf("esito: memoria %s, durata delle finestre %s\n", memoriaOk ? "ok" : "NON tornata",
                vitaOk ? "ok" : "OLTRE il limite");
    return memoriaOk && vitaOk ? 0 : 1;
}
