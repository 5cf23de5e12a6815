/*
 * Answers the program's questions about the desktop, either at once through the X11 helpers or
 * later through the session bus. Bus calls go through chiedi, which sends the message without
 * blocking and hands the typed reply to a callback from the event loop. Watchers and callbacks are
 * tied to contesto_, so destroying the services drops pending answers without calling anyone back.
 * Callers must therefore not count on a callback arriving.
 */
#include "app/desktop_linux/servizi_desktop_linux.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include "app/desktop_linux/osservatore_compositore_x11.h"
#include "app/desktop_linux/pixel_finestra_x11.h"
#include "app/desktop_linux/schermo_attivo.h"
#include "app/desktop_linux/x11.h"

namespace ciarlino {
namespace {

const QString servizioNotifiche = QStringLiteral("org.freedesktop.Notifications");
const QString percorsoNotifiche = QStringLiteral("/org/freedesktop/Notifications");
const QString osservatoreVassoio = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int attesaBusMs = 5000;

// No value means no error. An error without a message is told by its name, so that the failure
// still has a text.
std::optional<QString> erroreDi(const QDBusError& e) {
    if (!e.isValid()) return std::nullopt;
    return e.message().isEmpty() ? e.name() : e.message();
}

// Calls `poi` with the pending reply of `domanda`, once it has come, unless `contesto` is gone.
template <typename Risposta>
void chiedi(const QDBusMessage& domanda, QObject* contesto,
            std::function<void(const Risposta&)> poi) {
    // `contesto` is both the watcher's parent and the receiver of the connection, so its end
    // removes the two together. A call unanswered for attesaBusMs finishes with an error, so `poi`
    // runs for timeouts too.
    auto* attesa = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(domanda, attesaBusMs), contesto);
    QObject::connect(attesa, &QDBusPendingCallWatcher::finished, contesto,
                     [attesa, poi = std::move(poi)] {
                         // Deleted later, not now: the watcher is still emitting the signal that
                         // runs this lambda.
                         attesa->deleteLater();
                         poi(Risposta(*attesa));
                     });
}

}  // namespace

ServiziDesktopLinux::ServiziDesktopLinux() : contesto_(std::make_unique<QObject>()) {}

// Defaulted here because the header only declares QDBusServiceWatcher, and its unique_ptr needs
// the complete type to delete it.
ServiziDesktopLinux::~ServiziDesktopLinux() = default;

void ServiziDesktopLinux::chiediOspiteSni(std::function<void(bool)> risposta) {
    QDBusMessage domanda = QDBusMessage::createMethodCall(
        osservatoreVassoio, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    domanda << osservatoreVassoio << QStringLiteral("IsStatusNotifierHostRegistered");
    // Without this the bus could start a watcher service just to answer the question; now its
    // absence comes back as an error, which counts as no host.
    domanda.setAutoStartService(false);
    chiedi<QDBusPendingReply<QDBusVariant>>(
        domanda, contesto_.get(),
        [risposta = std::move(risposta)](const QDBusPendingReply<QDBusVariant>& r) {
            risposta(!r.isError() && r.value().variant().toBool());
        });
}

bool ServiziDesktopLinux::vassoioXEmbed() { return x11::vassoioXEmbedPresente(); }

void ServiziDesktopLinux::alNuovoVassoio(std::function<void()> arrivato) {
    // Reports only registrations that happen from now on, not a service already on the bus. A
    // second call replaces the watcher, and the earlier callback goes with it.
    vassoio_ =
        std::make_unique<QDBusServiceWatcher>(osservatoreVassoio, QDBusConnection::sessionBus(),
                                              QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(vassoio_.get(), &QDBusServiceWatcher::serviceRegistered, contesto_.get(),
                     [arrivato = std::move(arrivato)] { arrivato(); });
}

QScreen* ServiziDesktopLinux::schermoAttivo() { return ciarlino::schermoAttivo(); }

QRect ServiziDesktopLinux::areaDisponibile(QScreen* schermo) {
    return ciarlino::areaDisponibile(schermo);
}

bool ServiziDesktopLinux::suXWayland() {
    // The optional tells "not asked yet" from a remembered false, so a negative answer is not
    // asked for again either.
    if (!suXWayland_) suXWayland_ = x11::suXWayland();
    return *suXWayland_;
}

std::unique_ptr<OsservatoreCompositore> ServiziDesktopLinux::osservaCompositore() {
    return std::make_unique<OsservatoreCompositoreX11>();
}

std::unique_ptr<PixelFinestra> ServiziDesktopLinux::pixelDiretti(quintptr finestra) {
    return PixelFinestraX11::per(finestra);
}

void ServiziDesktopLinux::chiediServerNotifiche(
    std::function<void(std::optional<QString>)> risposta) {
    // A notification server that answers is the authorisation to send.
    const QDBusMessage domanda =
        QDBusMessage::createMethodCall(servizioNotifiche, percorsoNotifiche, servizioNotifiche,
                                       QStringLiteral("GetServerInformation"));
    using Informazioni = QDBusPendingReply<QString, QString, QString, QString>;
    // The four strings are not used, but their types are checked: a reply with another signature
    // counts as an error.
    chiedi<Informazioni>(domanda, contesto_.get(),
                         [risposta = std::move(risposta)](const Informazioni& r) {
                             risposta(r.isError() ? erroreDi(r.error()) : std::nullopt);
                         });
}

void ServiziDesktopLinux::inviaNotifica(const QString& titolo, const QString& corpo,
                                        std::function<void(std::optional<QString>)> risposta) {
    QDBusMessage notifica = QDBusMessage::createMethodCall(
        servizioNotifiche, percorsoNotifiche, servizioNotifiche, QStringLiteral("Notify"));
    // The bus matches arguments by type and order, so 0u must stay unsigned and -1 signed. The 0
    // asks for a new notification instead of replacing one, and -1 leaves the expiry to the
    // server.
    notifica << QCoreApplication::applicationName() << 0u << QString() << titolo << corpo
             << QStringList() << QVariantMap() << -1;
    chiedi<QDBusPendingReply<uint>>(
        notifica, contesto_.get(),
        [risposta = std::move(risposta)](const QDBusPendingReply<uint>& r) {
            // On success the error is not valid and erroreDi gives no value; the notification's id
            // is not passed on.
            risposta(erroreDi(r.error()));
        });
}

}  // namespace ciarlino
