#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <variant>

#include "comune/orologio.h"
#include "intake/bus/decodifica.h"

namespace ciarlino {

// One notification the desktop is showing, as the bus told us.
struct NotificaViva {
    enum class Servizio { Freedesktop, Gtk };

    quint64 chiave = 0;  // the window's identity: stable while the notification lives
    Servizio servizio = Servizio::Freedesktop;
    QString demone;    // unique name of the daemon that holds it
    QString mittente;  // unique name of the application that sent it
    quint32 id = 0;    // Freedesktop: the daemon's id
    QString idApp;     // Gtk: app_id
    QString idGtk;     // Gtk: the application's notification id
    std::optional<QString> app;
    QString titolo;
    QString corpo;
    bool urgente = false;     // critical: its banner stays until the user dismisses it
    std::shared_ptr<const IconaNotifica> icona;  // the icon it came with, if any
    double ultimoCambio = 0;  // clock time of the last Notify / AddNotification call for it
    double fine = 0;          // clock time at which the window leaves the tree at the latest
};

// The live notifications of the desktop, kept from decoded bus events. Plain
// logic: time comes from the injected clock, app names of desktop entries from
// the injected look-up; nothing here touches the bus.
//
// A Notify counts at once, from the call itself: a daemon busy with a flood may
// answer seconds late, or never. Its reply (paired by the call's (sender, serial)
// with the reply's (destination, reply_serial)) only tells the id that closing
// the banner needs; until it comes the window has id 0, and a window whose id
// never comes cannot be closed (its banner is left to the daemon). A call that
// names a notification to replace updates that window in place. Only calls
// addressed to the service's well-known name or to its current owner count, so a
// call that a forwarding service passes on is not counted twice; a call the
// daemon refuses with an error leaves no window. A notification leaves when
// it is closed (NotificationClosed, a successful CloseNotification or
// RemoveNotification, its daemon leaving the bus), when its own timeout has
// passed, or at the latest durataMassima seconds after it last changed.
class NotificheVive final {
public:
    // The Name of the desktop entry with this id, if there is one.
    using NomeDaVoce = std::function<std::optional<QString>(const QString& voce)>;

    static constexpr double durataMassima = 60.0;
    // A call without reply is forgotten after this long (its window keeps id 0).
    static constexpr double attesaMassima = 30.0;
    // At most this many windows; beyond, the oldest leave first.
    static constexpr int finestreMassime = 256;
    // At most this many calls waiting for their reply (each may hold two long texts).
    static constexpr int attesePendentiMassime = 1024;

    NotificheVive(Orologio orologio, NomeDaVoce nomeDaVoce);
    Q_DISABLE_COPY_MOVE(NotificheVive)

    // Applies one event at the clock's current time.
    void applica(const EventoBus& evento);
    // Whether a reply with this destination and reply serial answers a call we
    // wait for (so that only those replies need their body read).
    bool attendeRisposta(const QString& destinazione, quint64 serialRisposta) const;
    // Whether the window with this key still waits for the reply that tells its id.
    bool attendeId(quint64 chiave) const;
    // The current owner of a well-known name, as asked of the bus at start-up
    // (empty: none). Later changes arrive as CambioProprietario events.
    void impostaProprietario(const QString& nome, const QString& unico);
    // Forgets everything (the bus connection is gone: nothing is known any more).
    void dimentica();

    // The live notifications, newest change first. Drops the expired ones first.
    QList<NotificaViva> vive();
    // The live notification with this key, null when it has gone or expired. The
    // pointer is valid until the next call that changes this object.
    const NotificaViva* trova(quint64 chiave);
    // Removes it at once (its close was accepted by the daemon).
    void rimuovi(quint64 chiave);

    // Grows with every change of the live notifications (a window come, changed or gone).
    quint64 versione() const { return versione_; }

    // For tests and the soak: how much is held.
    int numeroVive() const { return static_cast<int>(perChiave_.size()); }
    int numeroAttese() const { return static_cast<int>(attese_.size()); }

private:
    // A Notify whose window is there and whose id the reply will tell.
    struct IdInArrivo {
        quint64 chiave = 0;
        quint32 sostituisce = 0;
        qint32 scadenzaMs = -1;
    };
    using Attesa =
        std::variant<IdInArrivo, ChiamataChiudi, ChiamataAggiungiGtk, ChiamataRimuoviGtk>;
    using ChiaveAttesa = QPair<QString, quint64>;
    struct VoceAttesa {
        Attesa chiamata;
        double quando = 0;
    };

    bool destinazioneValida(const QString& destinazione, const QString& servizio) const;
    void aspetta(const QString& mittente, quint64 serial, Attesa chiamata, double ora);
    // Drops one waiting call.
    void scarta(QHash<ChiaveAttesa, VoceAttesa>::const_iterator it);
    void risposta(const RispostaBus& r, double ora);
    void aggiungiGtk(const ChiamataAggiungiGtk& c, const QString& demone, double quando,
                     double ora);
    // The window of a Notify call, made at the call; its key.
    quint64 notifica(const ChiamataNotify& c, double ora);
    void idDallaRisposta(const IdInArrivo& a, const RispostaBus& r, double ora);
    // The window a Notify to `destinazione` asks to replace, when it is known.
    std::optional<quint64> sostituita(const QString& destinazione, quint32 id) const;
    // The unique name a call to this destination reaches (the name itself when unknown).
    QString proprietario(const QString& destinazione) const;
    void nuovaONota(NotificaViva n, bool stessaFinestra);
    std::optional<quint64> cerca(const QString& demone, quint32 id) const;
    std::optional<quint64> cercaGtk(const QString& idApp, const QString& idGtk) const;
    void togli(quint64 chiave);
    void pota(double ora);
    std::optional<QString> appDi(const QString& nome, const QString& voce) const;

    Orologio orologio_;
    NomeDaVoce nomeDaVoce_;
    quint64 contatore_ = 0;
    quint64 versione_ = 0;
    QHash<quint64, NotificaViva> perChiave_;
    QList<quint64> ordine_;  // newest change first
    QHash<ChiaveAttesa, VoceAttesa> attese_;
    QHash<quint64, int> idInArrivo_;  // windows whose id a waiting call will tell, how many
    std::deque<std::pair<ChiaveAttesa, double>> codaAttese_;  // arrival order, for expiry
    bool codaCresciuta_ = false;
    QHash<QString, QString> proprietari_;  // well-known name -> unique name
};

}  // namespace ciarlino
