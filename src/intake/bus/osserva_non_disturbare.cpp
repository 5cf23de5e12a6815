#include "intake/bus/osserva_non_disturbare.h"

#include <systemd/sd-bus.h>

#include <QLoggingCategory>
#include <vector>

#include "intake/bus/banner_gnome.h"
#include "intake/bus/connessione_bus.h"
#include "intake/bus/log_bus.h"

namespace ciarlino {
namespace {

const char* const servizio = "org.freedesktop.Notifications";
const char* const percorso = "/org/freedesktop/Notifications";
const char* const proprieta = "org.freedesktop.DBus.Properties";
const char* const xfconf = "org.xfce.Xfconf";
const char* const percorsoXfconf = "/org/xfce/Xfconf";
const char* const canaleXfce = "xfce4-notifyd";
const char* const chiaveXfce = "/do-not-disturb";
const char* const percorsoMako = "/fr/emersion/Mako";
const char* const interfacciaMako = "fr.emersion.Mako";
constexpr uint64_t attesaUs = 2'000'000;

// A variant holding a Boolean, read from m; empty when it holds something else.
std::optional<bool> leggiVarianteBooleana(sd_bus_message* m) {
    if (!m || sd_bus_message_enter_container(m, 'v', "b") <= 0) return std::nullopt;
    int valore = 0;
    if (sd_bus_message_read_basic(m, 'b', &valore) < 0) return std::nullopt;
    sd_bus_message_exit_container(m);
    return valore != 0;
}

}  // namespace

class OsservaNonDisturbare::Impl final {
public:
    explicit Impl(Scrittore registro) : registro_(std::move(registro)) {}
    ~Impl() { scollega(); }
    Q_DISABLE_COPY_MOVE(Impl)

    void collega(ConnessioneBus* connessione) {
        scollega();
        connessione_ = connessione;
        if (!connessione_) return;
        // Broadcast change signals of the server and of xfconf.
        aggiungiSegnale(
            "type='signal',sender='org.freedesktop.Notifications',path='/org/freedesktop/"
            "Notifications',interface='org.freedesktop.DBus.Properties',member='"
            "PropertiesChanged'",
            &Impl::suProprietaCambiate);
        aggiungiSegnale(
            "type='signal',sender='org.xfce.Xfconf',path='/org/xfce/Xfconf',interface='org.xfce."
            "Xfconf',member='PropertyChanged'",
            &Impl::suXfconfCambiato);
        chiediServer();
    }

    void scollega() {
        turno_ = std::make_shared<int>(0);
        segnali_.clear();
        connessione_ = nullptr;
        stato_ = {};
    }

    bool silenzia(const EventoBus& evento, const MessaggioBus& messaggio) {
        // mako announces no change of its modes: the calls that set them are its state.
        if (const auto modi = modiImpostatiMako(messaggio)) {
            stato_.makoNonDisturbare = makoInNonDisturbare(*modi);
            return false;
        }
        if (const auto* c = std::get_if<CambioProprietario>(&evento)) {
            // A new server: everything is asked again (a change signal of its
            // own may already have come, so nothing is wiped before the answers).
            if (c->nome == NomiBus::Freedesktop) {
                if (c->nuovo.isEmpty())
                    stato_ = {};
                else
                    chiediServer();
            }
            return false;
        }
        if (!portaNotifica(evento)) return false;
        // GNOME's switch lives in the user's settings, read where it is kept.
        if (stato_.server == ServerNotifiche::Gnome) stato_.bannerGnome = bannerGnome_.mostrati();
        if (stato_.mostrerebbe(eCritica(messaggio))) return false;
        if (registro_) registro_(rigaSilenziata(evento));
        return true;
    }

    const StatoNonDisturbare& stato() const { return stato_; }

private:
    using Gestore = void (Impl::*)(sd_bus_message*);

    void aggiungiSegnale(const char* regola, Gestore gestore) {
        if (SlotBus s = connessione_->segui(regola, [this, gestore](sd_bus_message* m) {
                (this->*gestore)(m);
            }))
            segnali_.push_back(std::move(s));
    }

    // An asynchronous call that never starts a service; the handler gets the method return,
    // or no message on an error. Answers of an earlier turn are dropped.
    void chiama(const char* destinazione, const char* via, const char* interfaccia,
                const char* membro, Gestore gestore, const std::vector<const char*>& argomenti) {
        if (!connessione_) return;
        connessione_->chiama(
            destinazione, via, interfaccia, membro,
            [&argomenti](sd_bus_message* m) {
                int r = 0;
                for (const char* a : argomenti)
                    if (r >= 0) r = sd_bus_message_append_basic(m, 's', a);
                return r;
            },
            attesaUs,
            [this, gestore, turno = std::weak_ptr<int>(turno_)](sd_bus_message* m, const QString&) {
                if (!turno.expired()) (this->*gestore)(m);
            });
    }

    // Everything is asked at once, so one round trip after a server appears its
    // state is known; the server's name says which answers apply. Answers still
    // awaited from an earlier server are dropped.
    void chiediServer() {
        turno_ = std::make_shared<int>(0);
        chiama(servizio, percorso, servizio, "GetServerInformation", &Impl::suServer, {});
        chiama(servizio, percorso, proprieta, "Get", &Impl::suInibito, {servizio, "Inhibited"});
        chiama(servizio, percorso, proprieta, "Get", &Impl::suPausa,
               {"org.dunstproject.cmd0", "paused"});
        chiama(xfconf, percorsoXfconf, xfconf, "GetProperty", &Impl::suXfconf,
               {canaleXfce, chiaveXfce});
        chiama(servizio, percorsoMako, interfacciaMako, "ListModes", &Impl::suModiMako, {});
    }

    void suServer(sd_bus_message* m) {
        const char* nome = nullptr;
        if (!m || sd_bus_message_read_basic(m, 's', &nome) < 0 || !nome) {
            stato_.server = ServerNotifiche::Sconosciuto;
            return;
        }
        stato_.server = serverDaNome(QString::fromUtf8(nome));
        qCDebug(logBus) << "notification server:" << nome;
    }

    // An error or an answer of another type: the server has no such state.
    void suInibito(sd_bus_message* m) { stato_.inibito = leggiVarianteBooleana(m).value_or(false); }
    void suPausa(sd_bus_message* m) {
        stato_.dunstInPausa = leggiVarianteBooleana(m).value_or(false);
    }
    void suXfconf(sd_bus_message* m) {
        stato_.xfceNonDisturbare = leggiVarianteBooleana(m).value_or(false);
    }

    // mako's ListModes (as); an error: not mako, or a mako without modes.
    void suModiMako(sd_bus_message* m) {
        QStringList modi;
        if (m && sd_bus_message_enter_container(m, 'a', "s") > 0) {
            const char* modo = nullptr;
            while (sd_bus_message_read_basic(m, 's', &modo) > 0 && modo)
                modi.append(QString::fromUtf8(modo));
            sd_bus_message_exit_container(m);
        }
        stato_.makoNonDisturbare = makoInNonDisturbare(modi);
    }

    // PropertiesChanged (sa{sv}as) of the server's object.
    void suProprietaCambiate(sd_bus_message* m) {
        if (!m) return;
        const char* interfaccia = nullptr;
        if (sd_bus_message_read_basic(m, 's', &interfaccia) < 0 || !interfaccia) return;
        const QByteArray i(interfaccia);
        if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return;
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* nome = nullptr;
            if (sd_bus_message_read_basic(m, 's', &nome) < 0 || !nome) return;
            const QByteArray n(nome);
            std::optional<bool> valore;
            if ((i == "org.dunstproject.cmd0" && n == "paused") ||
                (i == servizio && n == "Inhibited"))
                valore = leggiVarianteBooleana(m);
            else if (sd_bus_message_skip(m, "v") < 0)
                return;
            if (valore) {
                if (n == "paused") stato_.dunstInPausa = *valore;
                if (n == "Inhibited") stato_.inibito = *valore;
            }
            if (sd_bus_message_exit_container(m) < 0) return;
        }
    }

    // xfconf's PropertyChanged (ssv).
    void suXfconfCambiato(sd_bus_message* m) {
        if (!m) return;
        const char* canale = nullptr;
        const char* chiave = nullptr;
        if (sd_bus_message_read(m, "ss", &canale, &chiave) < 0 || !canale || !chiave) return;
        if (qstrcmp(canale, canaleXfce) != 0 || qstrcmp(chiave, chiaveXfce) != 0) return;
        if (auto v = leggiVarianteBooleana(m)) stato_.xfceNonDisturbare = *v;
    }

    Scrittore registro_;
    BannerGnome bannerGnome_;
    ConnessioneBus* connessione_ = nullptr;
    StatoNonDisturbare stato_;
    std::vector<SlotBus> segnali_;
    // Answers to calls are taken while the turn they were asked in lasts.
    std::shared_ptr<int> turno_ = std::make_shared<int>(0);
};

OsservaNonDisturbare::OsservaNonDisturbare(Scrittore registro)
    : d_(std::make_unique<Impl>(std::move(registro))) {}

OsservaNonDisturbare::~OsservaNonDisturbare() = default;

void OsservaNonDisturbare::collega(ConnessioneBus* connessione) { d_->collega(connessione); }

void OsservaNonDisturbare::scollega() { d_->scollega(); }

bool OsservaNonDisturbare::silenzia(const EventoBus& evento, const MessaggioBus& messaggio) {
    return d_->silenzia(evento, messaggio);
}

const StatoNonDisturbare& OsservaNonDisturbare::stato() const { return d_->stato(); }

}  // namespace ciarlino
