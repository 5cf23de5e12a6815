#include "intake/bus/centro_notifiche_bus.h"

#include <systemd/sd-bus.h>

#include <QObject>
#include <QScopeGuard>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "intake/bus/albero_bus.h"
#include "intake/bus/connessione_bus.h"
#include "intake/bus/decodifica.h"
#include "intake/bus/lettore_sdbus.h"
#include "intake/bus/log_bus.h"
#include "intake/bus/osserva_non_disturbare.h"
#include "intake/bus/voci_desktop.h"

Q_LOGGING_CATEGORY(logBus, "ciarlino.intake.bus", QtInfoMsg)

namespace ciarlino {
namespace {

constexpr uint64_t attesaChiamataUs = 2'000'000;  // BecomeMonitor
// Our calls are answered asynchronously, so a daemon swamped by a flood may take
// its time; one that has not answered by then has refused.
constexpr uint64_t attesaChiusuraUs = 10'000'000;
constexpr std::chrono::milliseconds pausaIniziale{1000};
constexpr std::chrono::milliseconds pausaMassima{30000};
// Messages handled per turn of the event loop, so a flood cannot starve it.
constexpr int messaggiPerTurno = 512;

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

// The reconnect policy: growing pauses between attempts, and one line about the bus for each
// change (lost, unavailable, back), never one per attempt.
class Riconnessione final {
public:
    // The wait before the next attempt after a failed one.
    std::chrono::milliseconds fallita(const QString& motivo, const Scrittore& registro) {
        qCDebug(logBus) << "notification monitor not established:" << motivo << "- next try in"
                        << pausa_.count() << "ms";
        if (!segnalatoGuasto_) {
            qCWarning(logBus) << "notification monitor unavailable:" << motivo
                              << "- retrying in the background";
            if (registro)
                registro(QStringLiteral("bus di sessione: monitor delle notifiche non disponibile "
                                        "(%1); nuovi tentativi in corso")
                             .arg(motivo));
            segnalatoGuasto_ = true;
        }
        return std::exchange(pausa_, std::min(pausa_ * 2, pausaMassima));
    }

    void riuscita(const Scrittore& registro) {
        qCInfo(logBus) << (giaPerso_ ? "notification monitor back on the session bus"
                                     : "notification monitor active on the session bus");
        if (registro)
            registro(giaPerso_
                         ? QStringLiteral("bus di sessione: monitor delle notifiche di nuovo attivo")
                         : QStringLiteral("bus di sessione: monitor delle notifiche attivo"));
        giaPerso_ = false;
        segnalatoGuasto_ = false;
        pausa_ = pausaIniziale;
    }

    // The wait before the first attempt after the monitor was lost.
    std::chrono::milliseconds persa(const QString& motivo, const Scrittore& registro) {
        qCWarning(logBus) << "notification monitor lost:" << motivo;
        if (!giaPerso_ && registro)
            registro(
                QStringLiteral("bus di sessione: monitor delle notifiche perso (%1)").arg(motivo));
        giaPerso_ = true;
        segnalatoGuasto_ = true;  // the loss is the one line of this outage
        pausa_ = pausaIniziale * 2;
        return pausaIniziale;
    }

    // Someone asked: the next failure waits the shortest pause again.
    void daCapo() { pausa_ = pausaIniziale; }

private:
    std::chrono::milliseconds pausa_ = pausaIniziale;
    bool giaPerso_ = false;
    bool segnalatoGuasto_ = false;
};

// The close policy: how a live window is closed on the desktop (over the call connection,
// never waiting), and the closes that wait for the window's id.
class Chiusure final {
public:
    // A call that never waits; esito gets whether it was answered with a method return and,
    // when not, the error's name.
    using Chiamata = std::function<void(
        const QString& destinazione, const QString& percorso, const QString& interfaccia,
        const char* membro, const std::function<int(sd_bus_message*)>& argomenti,
        std::function<void(bool, const QString&)> esito)>;

    Chiusure(NotificheVive& vive, Chiamata chiama) : vive_(vive), chiama_(std::move(chiama)) {}

    // Closes n on the desktop without waiting; esito gets whether the daemon accepted.
    void chiudi(const NotificaViva& n, std::function<void(bool)> esito) {
        if (n.servizio == NotificaViva::Servizio::Gtk) {
            const QByteArray app = n.idApp.toUtf8();
            const QByteArray id = n.idGtk.toUtf8();
            chiama_(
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
            if (vive_.attendeId(n.chiave))
                inAttesa_[n.chiave].push_back(std::move(esito));
            else
                esito(false);
            return;
        }
        const uint32_t id = n.id;
        const auto conId = [id](sd_bus_message* m) {
            return sd_bus_message_append_basic(m, 'u', &id);
        };
        chiama_(n.demone, NomiBus::PercorsoFreedesktop, NomiBus::Freedesktop, "CloseNotification",
                conId,
                [this, conId, esito = std::move(esito)](bool ok, const QString& errore) mutable {
                    // GNOME Shell refuses to close another sender's notification through
                    // the public interface; its own object closes it.
                    if (ok || errore != QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) {
                        esito(ok);
                        return;
                    }
                    chiama_(NomiBus::Shell, NomiBus::PercorsoFreedesktop, NomiBus::Freedesktop,
                            "CloseNotification", conId,
                            [esito = std::move(esito)](bool ok2, const QString&) { esito(ok2); });
                });
    }

    // After each event of the monitor: closes the windows whose close waited for their id,
    // once it has come; a window that has gone, or whose id will not come any more, is not
    // closed.
    void seguiId() {
        for (auto it = inAttesa_.begin(); it != inAttesa_.end();) {
            const NotificaViva* n = vive_.trova(it->first);
            if (n && n->id == 0 && vive_.attendeId(it->first)) {
                ++it;
                continue;
            }
            std::vector<std::function<void(bool)>> esiti = std::move(it->second);
            const std::optional<NotificaViva> daChiudere =
                n && n->id != 0 ? std::optional<NotificaViva>(*n) : std::nullopt;
            it = inAttesa_.erase(it);
            for (auto& esito : esiti) {
                if (daChiudere)
                    chiudi(*daChiudere, std::move(esito));
                else
                    esito(false);
            }
        }
    }

    bool attendonoId() const { return !inAttesa_.empty(); }

    // The monitor is gone: no id will come now.
    void annulla() {
        auto attese = std::move(inAttesa_);
        inAttesa_.clear();
        for (auto& [chiave, esiti] : attese)
            for (auto& esito : esiti) esito(false);
    }

private:
    NotificheVive& vive_;
    Chiamata chiama_;
    // Closes asked for windows whose id has not come yet, by window.
    std::map<quint64, std::vector<std::function<void(bool)>>> inAttesa_;
};

}  // namespace

class CentroNotificheBus::Impl final {
public:
    Impl(Scrittore registro, Orologio orologio, QString indirizzo, Pianificatore* pianificatore)
        : registro_(std::move(registro)),
          pianificatore_(pianificatore),
          nonDisturbare_(registro_),
          indirizzo_(std::move(indirizzo)),
          stato_(std::make_shared<StatoAlbero>(std::move(orologio), &nomeDaVoceDesktop)),
          chiusure_(stato_->vive, [this](const QString& destinazione, const QString& percorso,
                                         const QString& interfaccia, const char* membro,
                                         const std::function<int(sd_bus_message*)>& argomenti,
                                         std::function<void(bool, const QString&)> esito) {
              chiamaSenzaAttesa(destinazione, percorso, interfaccia, membro, argomenti,
                                std::move(esito));
          }) {
        stato_->chiudi = [this](const NotificaViva& n, std::function<void(bool)> esito) {
            chiusure_.chiudi(n, std::move(esito));
        };
        tenta();
    }

    ~Impl() {
        chiudiTutto();
        riprova_.reset();
    }
    Q_DISABLE_COPY_MOVE(Impl)

    bool fidato(bool chiedi) {
        if (!stato_->monitorVivo && chiedi) {
            riconnessione_.daCapo();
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
    // Tells the observer once of whatever changed since it was last told.
    void segnala() {
        const quint64 versione = stato_->vive.versione();
        if (versione == versioneVista_ && stato_->monitorVivo == vivoVisto_) return;
        versioneVista_ = versione;
        vivoVisto_ = stato_->monitorVivo;
        if (alCambio_) alCambio_();
    }

    QString indirizzo() const { return indirizzo_.isEmpty() ? indirizzoPredefinito() : indirizzo_; }

    // ---- connecting ----

    // One connection attempt; on failure the next one is booked.
    void tenta() {
        const auto dopo = qScopeGuard([this] { segnala(); });
        riprova_.reset();
        if (stato_->monitorVivo) return;
        QString motivo;
        if (collega(&motivo)) {
            riconnessione_.riuscita(registro_);
            return;
        }
        chiudiTutto();
        riprovaTra(riconnessione_.fallita(motivo, registro_));
    }

    void riprovaTra(std::chrono::milliseconds attesa) {
        riprova_ = pianificatore_->dopo(attesa, [this] { tenta(); });
    }

    void perso(const QString& motivo) {
        chiudiTutto();
        riprovaTra(riconnessione_.persa(motivo, registro_));
        segnala();
    }

    bool collega(QString* motivo) {
        chiudiTutto();
        const QString dove = indirizzo();
        auto monitor = ConnessioneBus::apri(dove, true, &contesto_, motivo);
        if (!monitor || !diventaMonitor(monitor->bus(), motivo)) return false;
        auto normale = ConnessioneBus::apri(dove, false, &contesto_, motivo);
        if (!normale) return false;

        monitor_ = std::move(monitor);
        normale_ = std::move(normale);
        nonDisturbare_.collega(normale_.get());
        stato_->vive.dimentica();
        // Asked and answered now, on the bus itself (never a notification daemon):
        // the round trip also sends the do-not-disturb questions queued above, so
        // their answers are in before the first notification.
        for (const QString& nome : {NomiBus::Freedesktop, NomiBus::Gtk})
            stato_->vive.impostaProprietario(nome, proprietario(nome));

        monitor_->osserva([this] { leggiMonitor(); });
        normale_->osserva([this] { leggiNormale(); });
        stato_->monitorVivo = true;
        // Messages that came together with the reply are already read off the socket;
        // on the normal connection, the answers to the do-not-disturb questions came
        // during the round trips above and wait in sd-bus's queue, where nothing
        // would wake for them (and past their timeout sd-bus reports them unanswered).
        monitor_->ancora();
        normale_->ancora();
        return true;
    }

    static bool diventaMonitor(sd_bus* monitor, QString* motivo) {
        Messaggio chiamata;
        int r = sd_bus_message_new_method_call(monitor, &chiamata.m, "org.freedesktop.DBus",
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
        r = sd_bus_call(monitor, chiamata.m, attesaChiamataUs, &errore.e, nullptr);
        if (r < 0) {
            *motivo = errore.e.message ? QString::fromUtf8(errore.e.message) : descrizioneErrore(r);
            return false;
        }
        return true;
    }

    // The unique name that owns a well-known name now (empty: none or unknown).
    QString proprietario(const QString& nome) {
        if (!normale_) return {};
        Errore errore;
        Messaggio risposta;
        const QByteArray n = nome.toUtf8();
        if (sd_bus_call_method(normale_->bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetNameOwner", &errore.e, &risposta.m, "s",
                               n.constData()) < 0)
            return {};
        const char* unico = nullptr;
        if (sd_bus_message_read(risposta.m, "s", &unico) < 0 || !unico) return {};
        return QString::fromUtf8(unico);
    }

    void chiudiTutto() {
        chiusure_.annulla();
        nonDisturbare_.scollega();
        stato_->monitorVivo = false;
        stato_->vive.dimentica();
        monitor_.reset();
        chiudiNormale();
    }

    void chiudiNormale() {
        // The do-not-disturb observer holds the connection: it lets go first.
        nonDisturbare_.scollega();
        normale_.reset();
    }

    // The call connection, opened again when it was closed.
    ConnessioneBus* normale() {
        if (normale_ && normale_->aperta()) return normale_.get();
        chiudiNormale();
        QString motivo;
        normale_ = ConnessioneBus::apri(indirizzo(), false, &contesto_, &motivo);
        nonDisturbare_.collega(normale_.get());
        if (!normale_) {
            qCDebug(logBus) << "call connection not opened:" << motivo;
            return nullptr;
        }
        normale_->osserva([this] { leggiNormale(); });
        return normale_.get();
    }

    // ---- the monitor's messages ----

    void leggiMonitor() {
        const auto dopo = qScopeGuard([this] { segnala(); });
        // The call connection first: a do-not-disturb change signalled before these
        // messages counts for the notifications they bring.
        leggiNormale();
        for (int i = 0; i < messaggiPerTurno; ++i) {
            if (!monitor_) return;
            Messaggio m;
            const int r = sd_bus_process(monitor_->bus(), &m.m);
            if (r < 0) {
                perso(descrizioneErrore(r));
                return;
            }
            if (m.m) gestisci(m.m);
            if (r == 0) return;
        }
        // More may be waiting in sd-bus's buffer, where the socket notifier cannot see it.
        if (monitor_) monitor_->ancora();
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
        if (chiusure_.attendonoId()) chiusure_.seguiId();
    }

    // ---- the call connection ----

    void leggiNormale() {
        if (!normale_) return;
        // A close that was answered removed its window.
        const auto dopo = qScopeGuard([this] { segnala(); });
        // Answers to our calls run their callbacks here; the bus's own signals are dropped.
        for (int i = 0; i < messaggiPerTurno && normale_; ++i) {
            const int r = sd_bus_process(normale_->bus(), nullptr);
            if (r < 0) {
                qCInfo(logBus) << "call connection closed:" << descrizioneErrore(r)
                               << "- reopened at the next call";
                chiudiNormale();
                return;
            }
            if (r == 0) break;
        }
        if (normale_) normale_->programma();
    }

    // A call over the call connection that never waits: its answer, or the failure at the
    // timeout, comes through esito (the error's name when refused).
    void chiamaSenzaAttesa(const QString& destinazione, const QString& percorso,
                           const QString& interfaccia, const char* membro,
                           const std::function<int(sd_bus_message*)>& argomenti,
                           std::function<void(bool, const QString&)> esito) {
        ConnessioneBus* connessione = normale();
        if (!connessione) {
            qCDebug(logBus) << membro << "to" << destinazione << "not sent: no connection";
            QTimer::singleShot(0, &contesto_, [esito = std::move(esito)] {
                esito(false, QStringLiteral("no connection"));
            });
            return;
        }
        const QByteArray d = destinazione.toUtf8(), p = percorso.toUtf8(), i = interfaccia.toUtf8();
        connessione->chiama(d.constData(), p.constData(), i.constData(), membro, argomenti,
                            attesaChiusuraUs,
                            [esito = std::move(esito)](sd_bus_message* m, const QString& errore) {
                                esito(m != nullptr, errore);
                            });
    }

    Scrittore registro_;
    PianificatoreScelto pianificatore_;
    OsservaNonDisturbare nonDisturbare_;
    QString indirizzo_;
    std::shared_ptr<StatoAlbero> stato_;
    Chiusure chiusure_;
    QObject contesto_;  // outlives the connections: their late answers come through it
    Riconnessione riconnessione_;
    std::unique_ptr<Appuntamento> riprova_;  // the next connection attempt, while booked
    std::unique_ptr<ConnessioneBus> monitor_;
    std::unique_ptr<ConnessioneBus> normale_;  // every call of ours goes over this one
    std::function<void()> alCambio_;
    quint64 versioneVista_ = 0;
    bool vivoVisto_ = false;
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
