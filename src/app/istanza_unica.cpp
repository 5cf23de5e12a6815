/*
 * Lets one process own a bus name and turns later launches into calls to it. A launch publishes
 * its object and then asks for the name: the winner keeps both and serves requests through its
 * callbacks, a loser withdraws the object and forwards its request. Two flags record what is held,
 * so release undoes exactly that.
 */
#include "app/istanza_unica.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "app/log_app.h"

namespace ciarlino {

IstanzaUnica::IstanzaUnica(QDBusConnection bus, std::function<void()> attivazione, Azione azione,
                           QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      attivazione_(std::move(attivazione)),
      azione_(std::move(azione)) {}

IstanzaUnica::~IstanzaUnica() { rilascia(); }

void IstanzaUnica::rilascia() {
    // The interface pointer needs no check: the flag is set only after it was found valid.
    // Clearing both flags makes a second call harmless.
    if (nostro_) bus_.interface()->unregisterService(nome);
    nostro_ = false;
    if (registrato_) bus_.unregisterObject(percorso);
    registrato_ = false;
}

IstanzaUnica::Esito IstanzaUnica::prendi(const QString& nomeAzione, const QVariantList& parametri) {
    if (!bus_.isConnected() || !bus_.interface()) {
        qCWarning(lcApp) << "no session bus: this instance runs without checking for another";
        return Esito::SenzaBus;
    }
    // The object is there before the name, so a launch that finds the name owned
    // always finds someone answering.
    registrato_ = bus_.registerObject(percorso, this, QDBusConnection::ExportScriptableSlots);
    // Without queueing, a name already owned is reported at once and this process cannot inherit
    // it later; refusing replacement keeps the first owner in place.
    const auto risposta =
        bus_.interface()->registerService(nome, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (risposta.isValid() && risposta.value() == QDBusConnectionInterface::ServiceRegistered) {
        nostro_ = true;
        return Esito::Prima;
    }
    // A losing launch must not go on answering at this path.
    if (registrato_) {
        bus_.unregisterObject(percorso);
        registrato_ = false;
    }
    // An invalid reply means the request itself failed, which differs from a valid reply saying
    // the name is taken.
    if (!risposta.isValid()) {
        qCWarning(lcApp) << "the name" << nome << "cannot be taken:" << risposta.error().message();
        return Esito::SenzaBus;
    }
    const QString interfaccia = QStringLiteral("org.freedesktop.Application");
    QDBusMessage chiamata;
    if (nomeAzione.isEmpty()) {
        chiamata =
            QDBusMessage::createMethodCall(nome, percorso, interfaccia, QStringLiteral("Activate"));
        chiamata << QVariantMap();
    } else {
        chiamata = QDBusMessage::createMethodCall(nome, percorso, interfaccia,
                                                  QStringLiteral("ActivateAction"));
        chiamata << nomeAzione << parametri << QVariantMap();
    }
    // Blocks for at most 5000 ms, five seconds.
    const QDBusMessage esito = bus_.call(chiamata, QDBus::Block, 5000);
    if (esito.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcApp) << "the running instance does not answer:" << esito.errorMessage();
        // Only a named action reports failure to the caller, whether refused by the other instance
        // or unanswered; a plain activation still counts as a second launch.
        if (!nomeAzione.isEmpty()) return Esito::Rifiutata;
    }
    return Esito::Seconda;
}

void IstanzaUnica::Activate(const QVariantMap&) {
    qCDebug(lcApp) << "another launch asks for the settings window";
    if (attivazione_) attivazione_();
}

void IstanzaUnica::ActivateAction(const QString& nomeAzione, const QVariantList& parametri,
                                  const QVariantMap&) {
    qCDebug(lcApp) << "action asked on the bus:" << nomeAzione;
    // A false result or a missing callback becomes an error reply, which the launch that asked
    // sees as a refusal.
    if (azione_ && azione_(nomeAzione, parametri)) return;
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("azione sconosciuta o parametri non validi"));
}

}  // namespace ciarlino
