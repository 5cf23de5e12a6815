#include "intake/bus/osserva_non_disturbare.h"

#include <systemd/sd-bus.h>

#include <QLoggingCategory>
#include <vector>

#include "intake/bus/banner_gnome.h"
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
// Pending messages of the connection read before a decision, so that a state
// change signalled just before the notification counts.
constexpr int messaggiPrimaDiDecidere = 64;

struct Slot {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
using SlotPtr = std::unique_ptr<sd_bus_slot, Slot>;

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

    void collega(sd_bus* bus) {
        scollega();
        bus_ = bus;
        if (!bus_) return;
        // Broadcast change signals of the server and of xfconf.
        aggiungiSegnale(
            "type='signal',sender='org.freedesktop.Notifications',path='/org/freedesktop/"
            "Notifications',interface='org.freedesktop.DBus.Properties',member='"
            "PropertiesChanged'",
            &cProprieta_);
        aggiungiSegnale(
            "type='signal',sender='org.xfce.Xfconf',path='/org/xfce/Xfconf',interface='org.xfce."
            "Xfconf',member='PropertyChanged'",
            &cXfconfCambiato_);
        chiediServer();
    }

    void scollega() {
        chiamate_.clear();
        segnali_.clear();
        bus_ = nullptr;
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
        if (bus_) {
            for (int i = 0; i < messaggiPrimaDiDecidere; ++i)
                if (sd_bus_process(bus_, nullptr) <= 0) break;
        }
        // GNOME's switch lives in the user's settings, read where it is kept.
        if (stato_.server == ServerNotifiche::Gnome) stato_.bannerGnome = bannerGnome_.mostrati();
        if (stato_.mostrerebbe(eCritica(messaggio))) return false;
        if (registro_) registro_(rigaSilenziata(evento));
        return true;
    }

    const StatoNonDisturbare& stato() const { return stato_; }

private:
    using Gestore = void (Impl::*)(sd_bus_message*);

    struct Contesto {
        Impl* impl;
        Gestore gestore;
    };

    static int smista(sd_bus_message* m, void* dati, sd_bus_error*) {
        auto* c = static_cast<Contesto*>(dati);
        // Errors reach the handler as no message.
        (c->impl->*(c->gestore))(sd_bus_message_is_method_error(m, nullptr) ? nullptr : m);
        return 0;
    }

    void aggiungiSegnale(const char* regola, Contesto* c) {
        sd_bus_slot* s = nullptr;
        if (sd_bus_add_match_async(bus_, &s, regola, &Impl::smista, nullptr, c) >= 0)
            segnali_.emplace_back(s);
    }

    // An asynchronous call that never starts a service; g gets the method return.
    void chiama(const char* destinazione, const char* via, const char* interfaccia,
                const char* membro, Contesto* c, const std::vector<const char*>& argomenti) {
        if (!bus_) return;
        sd_bus_message* m = nullptr;
        int r = sd_bus_message_new_method_call(bus_, &m, destinazione, via, interfaccia, membro);
        for (const char* a : argomenti)
            if (r >= 0) r = sd_bus_message_append_basic(m, 's', a);
        if (r >= 0) r = sd_bus_message_set_auto_start(m, 0);
        sd_bus_slot* s = nullptr;
        if (r >= 0) r = sd_bus_call_async(bus_, &s, m, &Impl::smista, c, attesaUs);
        sd_bus_message_unref(m);
        if (r >= 0) chiamate_.emplace_back(s);
    }

    // Everything is asked at once, so one round trip after a server appears its
    // state is known; the server's name says which answers apply. Answers still
    // awaited from an earlier server are dropped with their slots.
    void chiediServer() {
        chiamate_.clear();
        chiama(servizio, percorso, servizio, "GetServerInformation", &cServer_, {});
        chiama(servizio, percorso, proprieta, "Get", &cInibito_, {servizio, "Inhibited"});
        chiama(servizio, percorso, proprieta, "Get", &cPausa_, {"org.dunstproject.cmd0", "paused"});
        chiama(xfconf, percorsoXfconf, xfconf, "GetProperty", &cXfconf_, {canaleXfce, chiaveXfce});
        chiama(servizio, percorsoMako, interfacciaMako, "ListModes", &cModiMako_, {});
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
    sd_bus* bus_ = nullptr;
    StatoNonDisturbare stato_;
    std::vector<SlotPtr> segnali_;
    std::vector<SlotPtr> chiamate_;
    Contesto cServer_{this, &Impl::suServer};
    Contesto cInibito_{this, &Impl::suInibito};
    Contesto cPausa_{this, &Impl::suPausa};
    Contesto cXfconf_{this, &Impl::suXfconf};
    Contesto cModiMako_{this, &Impl::suModiMako};
    Contesto cProprieta_{this, &Impl::suProprietaCambiate};
    Contesto cXfconfCambiato_{this, &Impl::suXfconfCambiato};
};

OsservaNonDisturbare::OsservaNonDisturbare(Scrittore registro)
    : d_(std::make_unique<Impl>(std::move(registro))) {}

OsservaNonDisturbare::~OsservaNonDisturbare() = default;

void OsservaNonDisturbare::collega(sd_bus* bus) { d_->collega(bus); }

void OsservaNonDisturbare::scollega() { d_->scollega(); }

bool OsservaNonDisturbare::silenzia(const EventoBus& evento, const MessaggioBus& messaggio) {
    return d_->silenzia(evento, messaggio);
}

const StatoNonDisturbare& OsservaNonDisturbare::stato() const { return d_->stato(); }

}  // namespace ciarlino
