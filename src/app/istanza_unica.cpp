#include "app/istanza_unica.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "app/log_app.h"

namespace ciarlino {

IstanzaUnica::IstanzaUnica(QDBusConnection bus, std::function<void()> attivazione, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), attivazione_(std::move(attivazione)) {}

IstanzaUnica::~IstanzaUnica() { rilascia(); }

void IstanzaUnica::rilascia() {
    if (nostro_) bus_.interface()->unregisterService(nome);
    nostro_ = false;
    if (registrato_) bus_.unregisterObject(percorso);
    registrato_ = false;
}

IstanzaUnica::Esito IstanzaUnica::prendi() {
    if (!bus_.isConnected() || !bus_.interface()) {
        qCWarning(lcApp) << "nessun bus di sessione: un'istanza senza controllo dei doppioni";
        return Esito::SenzaBus;
    }
    // The object is there before the name, so a launch that finds the name owned
    // always finds someone answering.
    registrato_ = bus_.registerObject(percorso, this, QDBusConnection::ExportScriptableSlots);
    const auto risposta =
        bus_.interface()->registerService(nome, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (risposta.isValid() && risposta.value() == QDBusConnectionInterface::ServiceRegistered) {
        nostro_ = true;
        return Esito::Prima;
    }
    if (registrato_) {
        bus_.unregisterObject(percorso);
        registrato_ = false;
    }
    if (!risposta.isValid()) {
        qCWarning(lcApp) << "il nome" << nome << "non si ottiene:" << risposta.error().message();
        return Esito::SenzaBus;
    }
    QDBusMessage chiamata = QDBusMessage::createMethodCall(
        nome, percorso, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    chiamata << QVariantMap();
    const QDBusMessage esito = bus_.call(chiamata, QDBus::Block, 5000);
    if (esito.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcApp) << "l'istanza in corso non risponde:" << esito.errorMessage();
    return Esito::Seconda;
}

void IstanzaUnica::Activate(const QVariantMap&) {
    qCDebug(lcApp) << "un altro avvio chiede la finestra delle impostazioni";
    if (attivazione_) attivazione_();
}

}  // namespace ciarlino
