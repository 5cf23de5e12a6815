/*
 * Presents the live notifications of the bus as an accessibility tree: an application, one window
 * per notification, one group in it, and the title and body texts below. Elements hold no content,
 * just a weak reference to the shared state, a kind and a notification key, and look the
 * notification up again at each read. Once the state, the monitor or the notification is gone,
 * reads of attributes give no value. Closing a group goes out through the state's chiudi function,
 * and a confirmed close removes the notification from the live ones.
 */
#include "intake/bus/albero_bus.h"

namespace ciarlino {
namespace {

const QString ruoloFinestra = QStringLiteral("AXWindow");
const QString ruoloGruppo = QStringLiteral("AXGroup");
const QString ruoloApplicazione = QStringLiteral("AXApplication");
const QString sottoruoloBanner = QStringLiteral("AXNotificationCenterBanner");
const QString azioneChiudi = QStringLiteral("Close");

// A view made on demand: two handles on the same element are different objects, so compare them by
// hash, not by pointer.
class ElementoBus final : public ElementoAX {
public:
    // The values enter hash(). Starting at 1 keeps the product there from being zero, which would
    // give that kind the same number as its window.
    enum class Tipo : quint64 { Applicazione = 1, Finestra, Gruppo, Titolo, Corpo };

    ElementoBus(std::weak_ptr<StatoAlbero> stato, Tipo tipo, quint64 chiave)
        : stato_(std::move(stato)), tipo_(tipo), chiave_(chiave) {}
    Q_DISABLE_COPY_MOVE(ElementoBus)

    std::optional<ValoreAX> attributo(const QString& nome) const override {
        auto stato = stato_.lock();
        if (!stato || !stato->monitorVivo) return std::nullopt;
        if (tipo_ == Tipo::Applicazione) {
            if (nome == AX::Role) return ValoreAX::diTesto(ruoloApplicazione);
            // Both names give the same list, so a reader can start from either.
            if (nome == AX::Windows || nome == AX::Children) {
                QList<Elemento> finestre;
                for (const NotificaViva& n : stato->vive.vive())
                    finestre.append(
                        std::make_shared<ElementoBus>(stato_, Tipo::Finestra, n.chiave));
                return ValoreAX::diElementi(std::move(finestre));
            }
            return std::nullopt;
        }
        // The pointer serves this one read. Looking up by key lets an old handle show the current
        // text of a changed notification.
        const NotificaViva* n = stato->vive.trova(chiave_);
        if (!n) return std::nullopt;
        switch (tipo_) {
            case Tipo::Finestra:
                if (nome == AX::Role) return ValoreAX::diTesto(ruoloFinestra);
                if (nome == AX::Subrole) return ValoreAX::diTesto(sottoruoloBanner);
                if (nome == AX::Children) return ValoreAX::diElementi({figlio(Tipo::Gruppo)});
                return std::nullopt;
            case Tipo::Gruppo:
                if (nome == AX::Role) return ValoreAX::diTesto(ruoloGruppo);
                if (nome == AX::Subrole) return ValoreAX::diTesto(sottoruoloBanner);
                if (nome == AX::App && n->app) return ValoreAX::diTesto(*n->app);
                if (nome == AX::Urgenza && n->urgente) return ValoreAX::diTesto(urgenzaCritica);
                if (nome == AX::Icona && n->icona) return ValoreAX::diIcona(n->icona);
                // With app Posta, title Ciao and body A domani this reads "Posta, Ciao, A domani".
                // An empty title still leaves its separators: "Posta, , A domani".
                if (nome == AX::Description && n->app)
                    return ValoreAX::diTesto(*n->app + QLatin1String(", ") + n->titolo +
                                             QLatin1String(", ") + n->corpo);
                if (nome == AX::Children) {
                    QList<Elemento> testi;
                    // An empty title or body has no element, so a group may have zero, one or two
                    // texts, the title first.
                    if (!n->titolo.isEmpty()) testi.append(figlio(Tipo::Titolo));
                    if (!n->corpo.isEmpty()) testi.append(figlio(Tipo::Corpo));
                    return ValoreAX::diElementi(std::move(testi));
                }
                return std::nullopt;
            case Tipo::Titolo:
            case Tipo::Corpo: {
                const QString& testo = tipo_ == Tipo::Titolo ? n->titolo : n->corpo;
                // A handle taken while the text was there reads as no value if the text has since
                // become empty, in keeping with the group's list.
                if (testo.isEmpty()) return std::nullopt;
                if (nome == AX::Role) return ValoreAX::diTesto(AX::StaticText);
                if (nome == AX::Value) return ValoreAX::diTesto(testo);
                // A leaf answers with an empty list, which tells a walker it has no children
                // rather than that the read failed.
                if (nome == AX::Children) return ValoreAX::diElementi({});
                return std::nullopt;
            }
            case Tipo::Applicazione:
                break;
        }
        return std::nullopt;
    }

    std::optional<QStringList> nomiAzioni() const override {
        if (!esiste()) return std::nullopt;
        switch (tipo_) {
            case Tipo::Finestra:
                return QStringList{QStringLiteral("AXRaise")};
            case Tipo::Gruppo:
                return QStringList{QStringLiteral("AXPress"), azioneChiudi};
            default:
                return QStringList{};
        }
    }

    bool eseguiAzione(const QString& nome) override {
        // Only an answer that came at once counts: this form never waits.
        auto esito = std::make_shared<std::optional<bool>>();
        avviaAzione(nome, [esito](bool ok) { *esito = ok; });
        return esito->value_or(false);
    }

    void avviaAzione(const QString& nome, std::function<void(bool)> esito) override {
        // Raising and pressing a banner have no counterpart on the bus; only closing does.
        auto stato = stato_.lock();
        // A non-null n also proves that the state is there and that chiudi can be called, so the
        // code below needs no further checks.
        const NotificaViva* n = tipo_ == Tipo::Gruppo && nome == azioneChiudi && stato &&
                                        stato->monitorVivo && stato->chiudi
                                    ? stato->vive.trova(chiave_)
                                    : nullptr;
        if (!n) {
            esito(false);
            return;
        }
        // A copy: the pointer would not survive a change to the live notifications.
        const NotificaViva copia = *n;
        // The callback captures the key and the weak state, not this element, which may be gone
        // when the answer comes.
        stato->chiudi(copia,
                      [debole = stato_, chiave = chiave_, esito = std::move(esito)](bool chiuso) {
                          // Removal precedes esito, so a caller that polls again from its callback
                          // no longer finds the notification. A failed close leaves it in the
                          // tree, and esito is called even if the state has gone.
                          if (auto s = debole.lock(); chiuso && s) s->vive.rimuovi(chiave);
                          esito(chiuso);
                      });
    }

    std::optional<bool> posizioneImpostabile() const override {
        // A vanished element gives "unknown", a live one a definite no.
        if (!esiste()) return std::nullopt;
        return false;
    }

    bool impostaPosizione(QPointF) override { return false; }

    // A window's number is the notification key itself, the same at each poll. The other kinds mix
    // in their type: the multiplier is odd, so the products differ and the group, title and body
    // of one notification get different numbers.
    quint64 hash() const override {
        if (tipo_ == Tipo::Finestra) return chiave_;
        return chiave_ ^ (static_cast<quint64>(tipo_) * 0x9E3779B97F4A7C15ull);
    }

private:
    bool esiste() const {
        auto stato = stato_.lock();
        if (!stato || !stato->monitorVivo) return false;
        // The application has no notification behind it, so a living monitor is enough; its key is
        // not looked up.
        return tipo_ == Tipo::Applicazione || stato->vive.trova(chiave_) != nullptr;
    }

    Elemento figlio(Tipo tipo) const {
        return std::make_shared<ElementoBus>(stato_, tipo, chiave_);
    }

    // Weak, so a handle kept by a reader does not keep the state alive.
    std::weak_ptr<StatoAlbero> stato_;
    Tipo tipo_;
    quint64 chiave_;
};

}  // namespace

// The root handle; key 0 is a placeholder. The other elements are reached from here through
// attributo, with the weak reference passed down.
Elemento creaApplicazioneBus(const std::shared_ptr<StatoAlbero>& stato) {
    return std::make_shared<ElementoBus>(stato, ElementoBus::Tipo::Applicazione, 0);
}

}  // namespace ciarlino
