#include "intake/bus/connessione_bus.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstring>

#include "intake/bus/log_bus.h"

namespace ciarlino {
namespace {

// Every blocking call runs on the main thread: a hung bus must not hold it for the default 25 s.
constexpr uint64_t attesaChiamataUs = 2'000'000;

QString descrizioneErrore(int r) { return QString::fromLocal8Bit(std::strerror(-r)); }

// A notifier may be the sender of the signal being handled: it stops watching its socket now
// (which is about to close) and is deleted later (at the latest with contesto, its parent).
template <typename T>
void lascia(std::unique_ptr<T>& oggetto) {
    if (!oggetto) return;
    if constexpr (std::is_same_v<T, QTimer>)
        oggetto->stop();
    else
        oggetto->setEnabled(false);
    oggetto.release()->deleteLater();
}

// What becomes of one call, held by its slot until the slot goes.
struct Attesa {
    ConnessioneBus::Risposta risposta;
    QObject* contesto = nullptr;  // a late "no" is dropped once this is gone
    bool risposto = false;
};

int allaRisposta(sd_bus_message* m, void* dati, sd_bus_error*) {
    auto* attesa = static_cast<Attesa*>(dati);
    attesa->risposto = true;
    const sd_bus_error* e = sd_bus_message_get_error(m);
    attesa->risposta(e == nullptr ? m : nullptr,
                     e && e->name ? QString::fromUtf8(e->name) : QString());
    return 0;
}

int smistaSegnale(sd_bus_message* m, void* dati, sd_bus_error*) {
    (*static_cast<std::function<void(sd_bus_message*)>*>(dati))(m);
    return 0;
}

}  // namespace

void ChiudiSlot::operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }

std::unique_ptr<ConnessioneBus> ConnessioneBus::apri(const QString& indirizzo, bool monitor,
                                                     QObject* contesto, QString* motivo) {
    if (indirizzo.isEmpty()) {
        *motivo = QStringLiteral("nessun indirizzo del bus di sessione");
        return nullptr;
    }
    sd_bus* grezzo = nullptr;
    int r = sd_bus_new(&grezzo);
    if (r < 0) {
        *motivo = descrizioneErrore(r);
        return nullptr;
    }
    std::unique_ptr<ConnessioneBus> connessione(new ConnessioneBus(grezzo, contesto));
    sd_bus* bus = connessione->bus_;
    const QByteArray a = indirizzo.toLocal8Bit();
    if ((r = sd_bus_set_address(bus, a.constData())) < 0 ||
        (r = sd_bus_set_bus_client(bus, 1)) < 0 ||
        (monitor && (r = sd_bus_set_monitor(bus, 1)) < 0) ||
        (r = sd_bus_set_method_call_timeout(bus, attesaChiamataUs)) < 0 ||
        (r = sd_bus_start(bus)) < 0) {
        *motivo = descrizioneErrore(r);
        return nullptr;
    }
    return connessione;
}

ConnessioneBus::ConnessioneBus(sd_bus* bus, QObject* contesto) : bus_(bus), contesto_(contesto) {}

ConnessioneBus::~ConnessioneBus() {
    lascia(lettura_);
    lascia(scrittura_);
    lascia(scadenza_);
    // The calls' slots go with the connection: one still unanswered is answered "no" then.
    sd_bus_flush_close_unref(bus_);
}

bool ConnessioneBus::aperta() const { return sd_bus_is_open(bus_) > 0; }

void ConnessioneBus::osserva(std::function<void()> daLeggere) {
    daLeggere_ = std::move(daLeggere);
    lettura_.reset(new QSocketNotifier(sd_bus_get_fd(bus_), QSocketNotifier::Read, contesto_));
    QObject::connect(lettura_.get(), &QSocketNotifier::activated, contesto_,
                     [f = daLeggere_] { f(); });
}

void ConnessioneBus::ancora() {
    // The holder's own callback, which finds out whether this connection is still its own.
    if (daLeggere_) QTimer::singleShot(0, contesto_, [f = daLeggere_] { f(); });
}

void ConnessioneBus::programma() {
    if (!daLeggere_) return;
    const int eventi = sd_bus_get_events(bus_);
    if (eventi > 0 && (eventi & POLLOUT)) {
        if (!scrittura_) {
            scrittura_.reset(
                new QSocketNotifier(sd_bus_get_fd(bus_), QSocketNotifier::Write, contesto_));
            QObject::connect(scrittura_.get(), &QSocketNotifier::activated, contesto_,
                             [f = daLeggere_] { f(); });
        }
        scrittura_->setEnabled(true);
    } else if (scrittura_) {
        scrittura_->setEnabled(false);
    }
    uint64_t quando = 0;
    if (sd_bus_get_timeout(bus_, &quando) >= 0 && quando != UINT64_MAX) {
        timespec ora{};
        clock_gettime(CLOCK_MONOTONIC, &ora);
        const uint64_t adesso = uint64_t(ora.tv_sec) * 1'000'000u + uint64_t(ora.tv_nsec) / 1000u;
        const int ms = quando > adesso ? int((quando - adesso + 999) / 1000) : 0;
        if (!scadenza_) {
            scadenza_.reset(new QTimer(contesto_));
            scadenza_->setSingleShot(true);
            QObject::connect(scadenza_.get(), &QTimer::timeout, contesto_,
                             [f = daLeggere_] { f(); });
        }
        scadenza_->start(ms);
    } else if (scadenza_) {
        scadenza_->stop();
    }
}

void ConnessioneBus::chiama(const char* destinazione, const char* percorso,
                            const char* interfaccia, const char* membro,
                            const std::function<int(sd_bus_message*)>& argomenti,
                            uint64_t attesaUs, Risposta risposta) {
    const QString nome = QString::fromUtf8(membro) + QStringLiteral(" to ") +
                         QString::fromUtf8(destinazione);
    const auto rifiuta = [&](const QString& motivo) {
        qCDebug(logBus) << nome << "not sent:" << motivo;
        QTimer::singleShot(0, contesto_, [risposta = std::move(risposta), motivo] {
            risposta(nullptr, motivo);
        });
    };
    sd_bus_message* chiamata = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &chiamata, destinazione, percorso, interfaccia,
                                           membro);
    if (r >= 0) r = argomenti(chiamata);
    // No call of ours may start a daemon that is not running.
    if (r >= 0) r = sd_bus_message_set_auto_start(chiamata, 0);
    auto* attesa = new Attesa;
    attesa->contesto = contesto_;
    attesa->risposta = [nome, risposta](sd_bus_message* m, const QString& errore) {
        if (!m) qCDebug(logBus) << nome << "refused:" << errore;
        risposta(m, errore);
    };
    sd_bus_slot* slot = nullptr;
    if (r >= 0) r = sd_bus_call_async(bus_, &slot, chiamata, &allaRisposta, attesa, attesaUs);
    sd_bus_message_unref(chiamata);
    if (r < 0) {
        delete attesa;
        return rifiuta(descrizioneErrore(r));
    }
    // The slot belongs to the connection: it goes with it, and a call still unanswered then
    // is answered "no" from the event loop (not at all once contesto has gone).
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_set_destroy_callback(slot, [](void* dati) {
        auto* attesa = static_cast<Attesa*>(dati);
        if (!attesa->risposto) {
            auto risposta = std::move(attesa->risposta);
            QTimer::singleShot(0, attesa->contesto, [risposta = std::move(risposta)] {
                risposta(nullptr, QStringLiteral("connection closed"));
            });
        }
        delete attesa;
    });
    sd_bus_slot_unref(slot);
    programma();
}

SlotBus ConnessioneBus::segui(const char* regola, std::function<void(sd_bus_message*)> alSegnale) {
    auto* gestore = new std::function<void(sd_bus_message*)>(std::move(alSegnale));
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match_async(bus_, &slot, regola, &smistaSegnale, nullptr, gestore) < 0) {
        delete gestore;
        return nullptr;
    }
    sd_bus_slot_set_destroy_callback(slot, [](void* dati) {
        delete static_cast<std::function<void(sd_bus_message*)>*>(dati);
    });
    return SlotBus(slot);
}

}  // namespace ciarlino
