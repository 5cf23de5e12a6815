/*
 * Keeps one lock flag per source in `stato_` and holds the session locked while at least one is
 * set. The constructor subscribes to the screen savers' signals and sends its questions without
 * waiting; answers and signals all end in imposta, which reports only changes of the combined
 * state. logind takes a chain of three calls: the session's Id, its object path, then its
 * LockedHint. Replies arrive through the event loop, so the state starts as unlocked and is
 * corrected as they come.
 */
#include "app/osservatore_blocco.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "app/log_app.h"

namespace ciarlino {
namespace {

// For both screen savers the service name is also the interface name, so the same constant is
// passed for each.
const QString servizioFreedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
const QString percorsoFreedesktop = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString servizioGnome = QStringLiteral("org.gnome.ScreenSaver");
const QString percorsoGnome = QStringLiteral("/org/gnome/ScreenSaver");
const QString servizioLogind = QStringLiteral("org.freedesktop.login1");
const QString interfacciaSessione = QStringLiteral("org.freedesktop.login1.Session");
const QString proprieta = QStringLiteral("org.freedesktop.DBus.Properties");
// The limit for each call, after which its watcher finishes with an error. The three logind calls
// run one after another, so together they may take up to 15 seconds.
constexpr int attesaMs = 5000;

// A call that starts no service: a screen saver that is not running is not started for us.
QDBusMessage chiamata(const QString& servizio, const QString& percorso, const QString& interfaccia,
                      const QString& metodo) {
    QDBusMessage m = QDBusMessage::createMethodCall(servizio, percorso, interfaccia, metodo);
    m.setAutoStartService(false);
    return m;
}

}  // namespace

OsservatoreBlocco::OsservatoreBlocco(QDBusConnection sessione, QDBusConnection sistema,
                                     std::function<void(bool)> alCambio, QObject* genitore)
    : QObject(genitore),
      sessione_(std::move(sessione)),
      sistema_(std::move(sistema)),
      alCambio_(std::move(alCambio)) {
    if (sessione_.isConnected()) {
        // Signals first, then the questions: no change between the two is missed.
        sessione_.connect(servizioFreedesktop, percorsoFreedesktop, servizioFreedesktop,
                          QStringLiteral("ActiveChanged"), this, SLOT(attivoFreedesktop(bool)));
        sessione_.connect(servizioGnome, percorsoGnome, servizioGnome,
                          QStringLiteral("ActiveChanged"), this, SLOT(attivoGnome(bool)));
        chiediSalvaschermo(servizioFreedesktop, percorsoFreedesktop, servizioFreedesktop,
                           freedesktop);
        chiediSalvaschermo(servizioGnome, percorsoGnome, servizioGnome, gnome);
    }
    if (sistema_.isConnected()) seguiLogind();
}

// The pending watchers are children of this object and go with it, so no late reply reaches it.
OsservatoreBlocco::~OsservatoreBlocco() = default;

bool OsservatoreBlocco::bloccata() const {
    for (const bool s : stato_)
        if (s) return true;
    return false;
}

// Compares the combined state before and after the change. If freedesktop and then gnome turn
// true, only the first is reported; when freedesktop turns false, gnome still holds the lock, and
// only gnome's own false reports the unlocking.
void OsservatoreBlocco::imposta(Fonte fonte, bool valore) {
    const bool prima = bloccata();
    stato_[fonte] = valore;
    const bool ora = bloccata();
    // The flag is already stored, so a callback that asks bloccata() gets the new state.
    if (ora != prima && alCambio_) alCambio_(ora);
}

void OsservatoreBlocco::attivoFreedesktop(bool attivo) { imposta(freedesktop, attivo); }

void OsservatoreBlocco::attivoGnome(bool attivo) { imposta(gnome, attivo); }

void OsservatoreBlocco::chiediSalvaschermo(const QString& servizio, const QString& percorso,
                                           const QString& interfaccia, Fonte fonte) {
    auto* attesa = new QDBusPendingCallWatcher(
        sessione_.asyncCall(chiamata(servizio, percorso, interfaccia, QStringLiteral("GetActive")),
                            attesaMs),
        this);
    connect(attesa, &QDBusPendingCallWatcher::finished, this, [this, attesa, fonte] {
        // Deleted later, not at once, because the watcher is still emitting the signal that runs
        // this lambda.
        attesa->deleteLater();
        const QDBusPendingReply<bool> r = *attesa;
        // An error, such as a missing service or a timeout, leaves the flag as it is: false from
        // the start, or what a signal has set meanwhile.
        if (!r.isError()) imposta(fonte, r.value());
    });
}

void OsservatoreBlocco::seguiLogind() {
    // This session's own object: "auto" names the caller's session, but its signals come
    // from the session's real path, which its Id gives.
    QDBusMessage m =
        chiamata(servizioLogind, QStringLiteral("/org/freedesktop/login1/session/auto"), proprieta,
                 QStringLiteral("Get"));
    m << interfacciaSessione << QStringLiteral("Id");
    auto* attesa = new QDBusPendingCallWatcher(sistema_.asyncCall(m, attesaMs), this);
    connect(attesa, &QDBusPendingCallWatcher::finished, this, [this, attesa] {
        attesa->deleteLater();
        const QDBusPendingReply<QDBusVariant> id = *attesa;
        // Without an Id the chain ends here: nothing is subscribed and the logind flag stays
        // false.
        if (id.isError()) {
            qCDebug(lcApp) << "logind does not know this session:" << id.error().name();
            return;
        }
        QDBusMessage domanda = chiamata(servizioLogind, QStringLiteral("/org/freedesktop/login1"),
                                        QStringLiteral("org.freedesktop.login1.Manager"),
                                        QStringLiteral("GetSession"));
        domanda << id.value().variant().toString();
        auto* sessione = new QDBusPendingCallWatcher(sistema_.asyncCall(domanda, attesaMs), this);
        connect(sessione, &QDBusPendingCallWatcher::finished, this, [this, sessione] {
            sessione->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> percorso = *sessione;
            if (percorso.isError()) return;
            percorsoSessione_ = percorso.value().path();
            // Subscribed before LockedHint is read, so a change between the two still arrives as a
            // signal.
            sistema_.connect(servizioLogind, percorsoSessione_, proprieta,
                             QStringLiteral("PropertiesChanged"), this,
                             SLOT(proprietaSessione(QString, QVariantMap, QStringList)));
            QDBusMessage get =
                chiamata(servizioLogind, percorsoSessione_, proprieta, QStringLiteral("Get"));
            get << interfacciaSessione << QStringLiteral("LockedHint");
            auto* suggerimento =
                new QDBusPendingCallWatcher(sistema_.asyncCall(get, attesaMs), this);
            connect(suggerimento, &QDBusPendingCallWatcher::finished, this, [this, suggerimento] {
                suggerimento->deleteLater();
                const QDBusPendingReply<QDBusVariant> r = *suggerimento;
                if (!r.isError()) imposta(logind, r.value().variant().toBool());
            });
        });
    });
}

void OsservatoreBlocco::proprietaSessione(const QString& interfaccia, const QVariantMap& cambiate,
                                          const QStringList&) {
    if (interfaccia != interfacciaSessione) return;
    // The signal carries only the properties that changed, so a missing LockedHint means no news,
    // not unlocked, and the flag must stay.
    const auto it = cambiate.constFind(QStringLiteral("LockedHint"));
    if (it != cambiate.constEnd()) imposta(logind, it->toBool());
}

}  // namespace ciarlino
