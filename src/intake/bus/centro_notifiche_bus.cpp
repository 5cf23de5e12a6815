#include "intake/bus/centro_notifiche_bus.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <QObject>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "intake/bus/albero_bus.h"
#include "intake/bus/decodifica.h"
#include "intake/bus/lettore_sdbus.h"
#include "intake/bus/log_bus.h"
#include "intake/bus/osserva_non_disturbare.h"
#include "intake/bus/voci_desktop.h"

Q_LOGGING_CATEGORY(logBus, "ciarlino.intake.bus", QtInfoMsg)

namespace ciarlino {
namespace {

constexpr uint64_t attesaChiamataUs = 2'000'000;  // BecomeMonitor, GetNameOwner
// Our calls are answered asynchronously, so a daemon swamped by a flood may take
// its time; one that has not answered by then has refused.
constexpr uint64_t attesaChiusuraUs = 10'000'000;
constexpr std::chrono::milliseconds pausaIniziale{1000};
constexpr std::chrono::milliseconds pausaMassima{30000};
// Messages handled per turn of the event loop, so a flood cannot starve it.
constexpr int messaggiPerTurno = 512;

struct ChiudiBus {
    void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
using BusPtr = std::unique_ptr<sd_bus, ChiudiBus>;

struct Errore {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~Errore() { sd_bus_error_free(&e); }
};

struct Messaggio {
    sd_bus_message* m = nullptr;
    ~Messaggio() { sd_bus_message_unref(m); }
};

QString descrizioneErrore(int r) { return QString::fromLocal8Bit(std::strerror(-r)); }

QString indirizzoPredefinito() {
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a)
        return QString::fromLocal8Bit(a);
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r)
        return QStringLiteral("unix:path=") + QString::fromLocal8Bit(r) + QStringLiteral("/bus");
    return {};
}

// A connection to the bus at indirizzo; nullptr and a reason when it cannot be made.
BusPtr connetti(const QString& indirizzo, bool monitor, QString* motivo) {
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
    BusPtr bus(grezzo);
    const QByteArray a = indirizzo.toLocal8Bit();
    if ((r = sd_bus_set_address(bus.get(), a.constData())) < 0 ||
        (r = sd_bus_set_bus_client(bus.get(), 1)) < 0 ||
        (monitor && (r = sd_bus_set_monitor(bus.get(), 1)) < 0) ||
        // Every call runs on the main thread: a hung bus must not hold it for the
        // default 25 s.
        (r = sd_bus_set_method_call_timeout(bus.get(), attesaChiamataUs)) < 0 ||
        (r = sd_bus_start(bus.get())) < 0) {
        *motivo = descrizioneErrore(r);
        return nullptr;
    }
    return bus;
}

}  // namespace

class CentroNotificheBus::Impl final {
public:
    Impl(Scrittore registro, Orologio orologio, QString indirizzo, Pianificatore* pianificatore)
        : registro_(std::move(registro)),
          proprio_(pianificatore ? nullptr : std::make_unique<PianificatoreQt>()),
          pianificatore_(pianificatore ? *pianificatore : *proprio_),
          nonDisturbare_(registro_),
          indirizzo_(std::move(indirizzo)),
          stato_(std::make_shared<StatoAlbero>(std::move(orologio), &nomeDaVoceDesktop)) {
        stato_->chiudi = [this](const NotificaViva& n, std::function<void(bool)> esito) {
            chiudi(n, std::move(esito));
        };
        scadenzaNormale_.setSingleShot(true);
        QObject::connect(&scadenzaNormale_, &QTimer::timeout, &contesto_,
                         [this] { leggiNormale(); });
        tenta();
    }

    ~Impl() {
        // Not from inside a notifier's signal: they can go at once, before their sockets.
        osservaMonitor_.reset();
        osservaNormale_.reset();
        scriviNormale_.reset();
        chiudiTutto();
        riprova_.reset();
    }
    Q_DISABLE_COPY_MOVE(Impl)

    bool fidato(bool chiedi) {
        if (!stato_->monitorVivo && chiedi) {
            pausa_ = pausaIniziale;
            tenta();
        }
        return stato_->monitorVivo;
    }

    Elemento app() { return stato_->monitorVivo ? creaApplicazioneBus(stato_) : nullptr; }

    void osservaCambi(std::function<void()> alCambio) {
        alCambio_ = std::move(alCambio);
        versioneVista_ = stato_->vive.versione();
        vivoVisto_ = stato_->monitorVivo;
    }

    int vive() const { return stato_->vive.numeroVive(); }
    int attese() const { return stato_->vive.numeroAttese(); }

private:
    void scrivi(const QString& riga) const {
        if (registro_) registro_(riga);
    }

    // Tells the observer once of whatever changed since it was last told.
    void segnala() {
        const quint64 versione = stato_->vive.versione();
        if (versione == versioneVista_ && stato_->monitorVivo == vivoVisto_) return;
        versioneVista_ = versione;
        vivoVisto_ = stato_->monitorVivo;
        if (alCambio_) alCambio_();
    }

    // One connection attempt; on failure the next one is scheduled.
    void tenta() {
        const auto dopo = qScopeGuard([this] { segnala(); });
        riprova_.reset();
        if (stato_->monitorVivo) return;
        QString motivo;
        if (collega(&motivo)) {
            qCInfo(logBus) << (giaPerso_ ? "notification monitor back on the session bus"
                                         : "notification monitor active on the session bus");
            scrivi(giaPerso_
                       ? QStringLiteral("bus di sessione: monitor delle notifiche di nuovo attivo")
                       : QStringLiteral("bus di sessione: monitor delle notifiche attivo"));
            giaPerso_ = false;
            segnalatoGuasto_ = false;
            pausa_ = pausaIniziale;
            return;
        }
        chiudiTutto();
        qCDebug(logBus) << "notification monitor not established:" << motivo << "- next try in"
                        << pausa_.count() << "ms";
        if (!segnalatoGuasto_) {
            qCWarning(logBus) << "notification monitor unavailable:" << motivo
                              << "- retrying in the background";
            scrivi(QStringLiteral("bus di sessione: monitor delle notifiche non disponibile (%1); "
                                  "nuovi tentativi in corso")
                       .arg(motivo));
            segnalatoGuasto_ = true;
        }
        riprovaTra(pausa_);
        pausa_ = std::min(pausa_ * 2, pausaMassima);
    }

    bool collega(QString* motivo) {
        chiudiTutto();
        const QString indirizzo = indirizzo_.isEmpty() ? indirizzoPredefinito() : indirizzo_;
        BusPtr monitor = connetti(indirizzo, true, motivo);
        if (!monitor) return false;

        Messaggio chiamata;
        int r = sd_bus_message_new_method_call(monitor.get(), &chiamata.m, "org.freedesktop.DBus",
                                               "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
        if (r >= 0) r = sd_bus_message_open_container(chiamata.m, 'a', "s");
        // Matched on interface and member, never on destination: clients address
        // the daemon by its unique name. Replies carry neither, so all of them
        // come, and only those we wait for have their body read.
        static const char* const regole[] = {
            "type='method_call',interface='org.freedesktop.Notifications',member='Notify'",
            "type='method_call',interface='org.freedesktop.Notifications',member='"
            "CloseNotification'",
            "type='signal',interface='org.freedesktop.Notifications',member='NotificationClosed'",
            "type='method_call',interface='org.gtk.Notifications',member='AddNotification'",
            "type='method_call',interface='org.gtk.Notifications',member='RemoveNotification'",
            // mako's modes (do-not-disturb among them) change only through these calls.
            "type='method_call',interface='fr.emersion.Mako',member='SetModes'",
            "type='method_call',interface='fr.emersion.Mako',member='SetMode'",
            "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
            "member='NameOwnerChanged'",
            "type='method_return'",
            "type='error'",
        };
        for (const char* regola : regole) {
            if (r >= 0) r = sd_bus_message_append_basic(chiamata.m, 's', regola);
        }
        if (r >= 0) r = sd_bus_message_close_container(chiamata.m);
        const uint32_t opzioni = 0;
        if (r >= 0) r = sd_bus_message_append_basic(chiamata.m, 'u', &opzioni);
        if (r < 0) {
            *motivo = descrizioneErrore(r);
            return false;
        }
        Errore errore;
        r = sd_bus_call(monitor.get(), chiamata.m, attesaChiamataUs, &errore.e, nullptr);
        if (r < 0) {
            *motivo = errore.e.message ? QString::fromUtf8(errore.e.message) : descrizioneErrore(r);
            return false;
        }

        BusPtr normale = connetti(indirizzo, false, motivo);
        if (!normale) return false;

        monitor_ = std::move(monitor);
        normale_ = std::move(normale);
        nonDisturbare_.collega(normale_.get());
        stato_->vive.dimentica();
        ++generazione_;
        // Asked and answered now, on the bus itself (never a notification daemon):
        // the round trip also sends the do-not-disturb questions queued above, so
        // their answers are in before the first notification.
        for (const QString& nome : {NomiBus::Freedesktop, NomiBus::Gtk})
            stato_->vive.impostaProprietario(nome, proprietario(nome));

        osservaMonitor_ =
            std::make_unique<QSocketNotifier>(sd_bus_get_fd(monitor_.get()), QSocketNotifier::Read);
        QObject::connect(osservaMonitor_.get(), &QSocketNotifier::activated, &contesto_,
                         [this] { leggiMonitor(); });
        osservaNormale_ =
            std::make_unique<QSocketNotifier>(sd_bus_get_fd(normale_.get()), QSocketNotifier::Read);
        QObject::connect(osservaNormale_.get(), &QSocketNotifier::activated, &contesto_,
                         [this] { leggiNormale(); });
        stato_->monitorVivo = true;
        // Messages that came together with the reply are already read off the socket;
        // on the normal connection, the answers to the do-not-disturb questions came
        // during the round trips above and wait in sd-bus's queue, where nothing
        // would wake for them (and past their timeout sd-bus reports them unanswered).
        QTimer::singleShot(0, &contesto_, [this] { leggiMonitor(); });
        QTimer::singleShot(0, &contesto_, [this] { leggiNormale(); });
        return true;
    }

    // The unique name that owns a well-known name now (empty: none or unknown).
    QString proprietario(const QString& nome) {
        if (!normale_) return {};
        Errore errore;
        Messaggio risposta;
        const QByteArray n = nome.toUtf8();
        if (sd_bus_call_method(normale_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetNameOwner", &errore.e, &risposta.m, "s",
                               n.constData()) < 0)
            return {};
        const char* unico = nullptr;
        if (sd_bus_message_read(risposta.m, "s", &unico) < 0 || !unico) return {};
        return QString::fromUtf8(unico);
    }

    void leggiMonitor() {
        const auto dopo = qScopeGuard([this] { segnala(); });
        for (int i = 0; i < messaggiPerTurno; ++i) {
            if (!monitor_) return;
            Messaggio m;
            const int r = sd_bus_process(monitor_.get(), &m.m);
            if (r < 0) {
                perso(descrizioneErrore(r));
                return;
            }
            if (m.m) gestisci(m.m);
            if (r == 0) return;
        }
        // More may be waiting in sd-bus's buffer, where the socket notifier cannot see it.
        QTimer::singleShot(0, &contesto_, [this] { leggiMonitor(); });
    }

    void gestisci(sd_bus_message* m) {
        if (sd_bus_message_is_signal(m, "org.freedesktop.DBus.Local", "Disconnected") > 0) {
            perso(QStringLiteral("connessione chiusa dal bus"));
            return;
        }
        uint8_t tipo = 0;
        sd_bus_message_get_type(m, &tipo);
        if (tipo == SD_BUS_MESSAGE_METHOD_RETURN || tipo == SD_BUS_MESSAGE_METHOD_ERROR) {
            const char* destinazione = sd_bus_message_get_destination(m);
            uint64_t serialRisposta = 0;
            if (!destinazione || sd_bus_message_get_reply_cookie(m, &serialRisposta) < 0) return;
            if (!stato_->vive.attendeRisposta(QString::fromUtf8(destinazione), serialRisposta))
                return;
        }
        const MessaggioBus messaggio = leggiMessaggio(m, true);
        const EventoBus evento = decodifica(messaggio);
        // What the desktop keeps quiet never enters the tree.
        if (nonDisturbare_.silenzia(evento, messaggio)) return;
        stato_->vive.applica(evento);
        if (!chiusureInAttesa_.empty()) chiudiQuandoCeLId();
    }

    // Closes the windows whose close waited for their id, once it has come; a window
    // that has gone, or whose id will not come any more, is not closed.
    void chiudiQuandoCeLId() {
        for (auto it = chiusureInAttesa_.begin(); it != chiusureInAttesa_.end();) {
            const NotificaViva* n = stato_->vive.trova(it->first);
            if (n && n->id == 0 && stato_->vive.attendeId(it->first)) {
                ++it;
                continue;
            }
            std::vector<std::function<void(bool)>> esiti = std::move(it->second);
            const std::optional<NotificaViva> daChiudere =
                n && n->id != 0 ? std::optional<NotificaViva>(*n) : std::nullopt;
            it = chiusureInAttesa_.erase(it);
            for (auto& esito : esiti) {
                if (daChiudere)
                    chiudi(*daChiudere, std::move(esito));
                else
                    esito(false);
            }
        }
    }

    void leggiNormale() {
        // A close that was answered removed its window.
        const auto dopo = qScopeGuard([this] { segnala(); });
        // Answers to our calls run their callbacks here; the bus's own signals are dropped.
        for (int i = 0; i < messaggiPerTurno && normale_; ++i) {
            const int r = sd_bus_process(normale_.get(), nullptr);
            if (r < 0) {
                qCInfo(logBus) << "call connection closed:" << descrizioneErrore(r)
                               << "- reopened at the next call";
                chiudiNormale();
                return;
            }
            if (r == 0) break;
        }
        programmaNormale();
    }

    void chiudiNormale() {
        // The do-not-disturb observer holds the connection: it lets go first.
        nonDisturbare_.scollega();
        lascia(osservaNormale_);
        lascia(scriviNormale_);
        scadenzaNormale_.stop();
        normale_.reset();
    }

    void perso(const QString& motivo) {
        chiudiTutto();
        qCWarning(logBus) << "notification monitor lost:" << motivo;
        if (!giaPerso_)
            scrivi(
                QStringLiteral("bus di sessione: monitor delle notifiche perso (%1)").arg(motivo));
        giaPerso_ = true;
        segnalatoGuasto_ = true;  // the loss is the one line of this outage
        pausa_ = pausaIniziale;
        riprovaTra(pausa_);
        pausa_ *= 2;
        segnala();
    }

    void riprovaTra(std::chrono::milliseconds attesa) {
        riprova_ = pianificatore_.dopo(attesa, [this] { tenta(); });
    }

    void chiudiTutto() {
        // Closes that waited for an id: none will come now.
        auto attese = std::move(chiusureInAttesa_);
        chiusureInAttesa_.clear();
        for (auto& [chiave, esiti] : attese)
            for (auto& esito : esiti) esito(false);
        nonDisturbare_.scollega();
        stato_->monitorVivo = false;
        stato_->vive.dimentica();
        lascia(osservaMonitor_);
        monitor_.reset();
        chiudiNormale();
    }

    // A notifier may be the sender of the signal being handled: it stops watching
    // its socket now (which is about to close) and is deleted later.
    static void lascia(std::unique_ptr<QSocketNotifier>& n) {
        if (!n) return;
        n->setEnabled(false);
        n.release()->deleteLater();
    }

    sd_bus* normale() {
        if (normale_ && sd_bus_is_open(normale_.get()) > 0) return normale_.get();
        chiudiNormale();
        QString motivo;
        const QString indirizzo = indirizzo_.isEmpty() ? indirizzoPredefinito() : indirizzo_;
        normale_ = connetti(indirizzo, false, &motivo);
        nonDisturbare_.collega(normale_.get());
        if (!normale_) {
            qCDebug(logBus) << "call connection not opened:" << motivo;
            return nullptr;
        }
        osservaNormale_ =
            std::make_unique<QSocketNotifier>(sd_bus_get_fd(normale_.get()), QSocketNotifier::Read);
        QObject::connect(osservaNormale_.get(), &QSocketNotifier::activated, &contesto_,
                         [this] { leggiNormale(); });
        return normale_.get();
    }

    // What becomes of one call: its answer (true on a method return, and the
    // error's name otherwise) reaches esito exactly once, later, on this thread.
    struct Attesa {
        std::function<void(bool, const QString&)> esito;
        std::function<void(sd_bus_message*)> risposta;  // the reply itself, when wanted
        QObject* contesto = nullptr;                    // a late "no" is dropped once this is gone
        bool risposto = false;
    };

    static int allaRisposta(sd_bus_message* m, void* dati, sd_bus_error*) {
        auto* attesa = static_cast<Attesa*>(dati);
        attesa->risposto = true;
        const sd_bus_error* e = sd_bus_message_get_error(m);
        if (attesa->risposta) attesa->risposta(e == nullptr ? m : nullptr);
        attesa->esito(e == nullptr, e && e->name ? QString::fromUtf8(e->name) : QString());
        return 0;
    }

    // As chiamaSenzaAttesa, handing the reply (null on an error or the timeout) to risposta.
    void chiamaConRisposta(const QString& destinazione, const QString& percorso,
                           const QString& interfaccia, const char* membro,
                           const std::function<int(sd_bus_message*)>& argomenti,
                           std::function<void(sd_bus_message*)> risposta) {
        auto condivisa =
            std::make_shared<std::function<void(sd_bus_message*)>>(std::move(risposta));
        chiamaSenzaAttesa(
            destinazione, percorso, interfaccia, membro, argomenti,
            [condivisa](bool ok, const QString&) {
                if (!ok && *condivisa) (*condivisa)(nullptr);
            },
            [condivisa](sd_bus_message* m) {
                if (m && *condivisa) (*condivisa)(m);
            });
    }

    // A call over the normal connection that never waits: the message is queued
    // and its answer, or the failure at the timeout, comes through esito.
    void chiamaSenzaAttesa(const QString& destinazione, const QString& percorso,
                           const QString& interfaccia, const char* membro,
                           const std::function<int(sd_bus_message*)>& argomenti,
                           std::function<void(bool, const QString&)> esito,
                           std::function<void(sd_bus_message*)> risposta = {}) {
        const auto rifiuta = [&](const QString& motivo) {
            qCDebug(logBus) << membro << "to" << destinazione << "not sent:" << motivo;
            QTimer::singleShot(0, &contesto_,
                               [esito = std::move(esito), motivo] { esito(false, motivo); });
        };
        sd_bus* bus = normale();
        if (!bus) return rifiuta(QStringLiteral("no connection"));
        const QByteArray d = destinazione.toUtf8(), p = percorso.toUtf8(), i = interfaccia.toUtf8();
        Messaggio chiamata;
        int r = sd_bus_message_new_method_call(bus, &chiamata.m, d.constData(), p.constData(),
                                               i.constData(), membro);
        if (r >= 0) r = argomenti(chiamata.m);
        // No call of ours may start a daemon that is not running.
        if (r >= 0) r = sd_bus_message_set_auto_start(chiamata.m, 0);
        if (r < 0) return rifiuta(descrizioneErrore(r));

        auto* attesa = new Attesa;
        attesa->risposta = std::move(risposta);
        attesa->contesto = &contesto_;
        const QString nome = QString::fromUtf8(membro) + QStringLiteral(" to ") + destinazione;
        attesa->esito = [nome, esito = std::move(esito)](bool ok, const QString& errore) {
            if (!ok) qCDebug(logBus) << nome << "refused:" << errore;
            esito(ok, errore);
        };
        sd_bus_slot* slot = nullptr;
        r = sd_bus_call_async(bus, &slot, chiamata.m, &Impl::allaRisposta, attesa,
                              attesaChiusuraUs);
        if (r < 0) {
            delete attesa;
            return rifiuta(descrizioneErrore(r));
        }
        // The slot belongs to the connection: it goes with it, and a call still
        // unanswered then is answered "no" from the event loop (not at all when the
        // source itself is going).
        sd_bus_slot_set_floating(slot, 1);
        sd_bus_slot_set_destroy_callback(slot, [](void* dati) {
            auto* attesa = static_cast<Attesa*>(dati);
            if (!attesa->risposto) {
                auto esito = std::move(attesa->esito);
                QTimer::singleShot(0, attesa->contesto, [esito = std::move(esito)] {
                    esito(false, QStringLiteral("connection closed"));
                });
            }
            delete attesa;
        });
        sd_bus_slot_unref(slot);
        programmaNormale();
    }

    // The normal connection is processed when its socket has something, when
    // sd-bus has something left to write, and at its next timeout (an unanswered call).
    void programmaNormale() {
        if (!normale_) return;
        const int eventi = sd_bus_get_events(normale_.get());
        if (eventi > 0 && (eventi & POLLOUT)) {
            if (!scriviNormale_) {
                scriviNormale_ = std::make_unique<QSocketNotifier>(sd_bus_get_fd(normale_.get()),
                                                                   QSocketNotifier::Write);
                QObject::connect(scriviNormale_.get(), &QSocketNotifier::activated, &contesto_,
                                 [this] { leggiNormale(); });
            }
            scriviNormale_->setEnabled(true);
        } else if (scriviNormale_) {
            scriviNormale_->setEnabled(false);
        }
        uint64_t quando = 0;
        if (sd_bus_get_timeout(normale_.get(), &quando) >= 0 && quando != UINT64_MAX) {
            timespec ora{};
            clock_gettime(CLOCK_MONOTONIC, &ora);
            const uint64_t adesso =
                uint64_t(ora.tv_sec) * 1'000'000u + uint64_t(ora.tv_nsec) / 1000u;
            const int ms = quando > adesso ? int((quando - adesso + 999) / 1000) : 0;
            scadenzaNormale_.start(ms);
        } else {
            scadenzaNormale_.stop();
        }
    }

    // Closes n on the desktop without waiting; esito gets whether the daemon accepted.
    void chiudi(const NotificaViva& n, std::function<void(bool)> esito) {
        if (n.servizio == NotificaViva::Servizio::Gtk) {
            const QByteArray app = n.idApp.toUtf8();
            const QByteArray id = n.idGtk.toUtf8();
            chiamaSenzaAttesa(
                n.demone, NomiBus::PercorsoGtk, NomiBus::Gtk, "RemoveNotification",
                [&](sd_bus_message* m) {
                    return sd_bus_message_append(m, "ss", app.constData(), id.constData());
                },
                [esito = std::move(esito)](bool ok, const QString&) { esito(ok); });
            return;
        }
        if (n.id == 0) {
            // The daemon has not told its id yet (a flood keeps it busy): closed once it
            // does. Sent without asking for a reply, its id never comes: left to the daemon.
            if (stato_->vive.attendeId(n.chiave))
                chiusureInAttesa_[n.chiave].push_back(std::move(esito));
            else
                esito(false);
            return;
        }
        const uint32_t id = n.id;
        const auto conId = [id](sd_bus_message* m) {
            return sd_bus_message_append_basic(m, 'u', &id);
        };
        chiamaSenzaAttesa(
            n.demone, NomiBus::PercorsoFreedesktop, NomiBus::Freedesktop, "CloseNotification",
            conId, [this, conId, esito = std::move(esito)](bool ok, const QString& errore) mutable {
                // GNOME Shell refuses to close another sender's notification through
                // the public interface; its own object closes it.
                if (ok || errore != QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) {
                    esito(ok);
                    return;
                }
                chiamaSenzaAttesa(
                    NomiBus::Shell, NomiBus::PercorsoFreedesktop, NomiBus::Freedesktop,
                    "CloseNotification", conId,
                    [esito = std::move(esito)](bool ok2, const QString&) { esito(ok2); });
            });
    }

    Scrittore registro_;
    std::unique_ptr<Pianificatore> proprio_;  // the event loop's, when none was given
    Pianificatore& pianificatore_;
    OsservaNonDisturbare nonDisturbare_;
    QString indirizzo_;
    std::shared_ptr<StatoAlbero> stato_;
    // Closes asked for windows whose id has not come yet, by window.
    std::map<quint64, std::vector<std::function<void(bool)>>> chiusureInAttesa_;
    QObject contesto_;
    std::unique_ptr<Appuntamento> riprova_;  // the next connection attempt, while booked
    BusPtr monitor_;
    BusPtr normale_;
    std::unique_ptr<QSocketNotifier> osservaMonitor_;
    std::unique_ptr<QSocketNotifier> osservaNormale_;
    std::unique_ptr<QSocketNotifier> scriviNormale_;
    std::function<void()> alCambio_;
    quint64 versioneVista_ = 0;
    bool vivoVisto_ = false;
    quint64 generazione_ = 0;  // connections made so far
    QTimer scadenzaNormale_;
    std::chrono::milliseconds pausa_ = pausaIniziale;
    bool giaPerso_ = false;
    bool segnalatoGuasto_ = false;
};

CentroNotificheBus::CentroNotificheBus(Scrittore registro, Orologio orologio, QString indirizzo,
                                       Pianificatore* pianificatore)
    : d_(std::make_unique<Impl>(std::move(registro), std::move(orologio), std::move(indirizzo),
                                pianificatore)) {}

CentroNotificheBus::~CentroNotificheBus() = default;

bool CentroNotificheBus::fidato(bool chiedi) { return d_->fidato(chiedi); }

Elemento CentroNotificheBus::appCentroNotifiche() { return d_->app(); }

bool CentroNotificheBus::osservaCambi(std::function<void()> alCambio) {
    d_->osservaCambi(std::move(alCambio));
    return true;
}

int CentroNotificheBus::numeroNotificheVive() const { return d_->vive(); }

int CentroNotificheBus::numeroChiamateInAttesa() const { return d_->attese(); }

}  // namespace ciarlino
