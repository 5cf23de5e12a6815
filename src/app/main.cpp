// Ciarlino: watches the desktop's notifications and plays each one as a scene.
#include <QApplication>
#include <QDBusConnection>

#include "app/app_delegate.h"
#include "app/istanza_unica.h"
#include "app/motore_voce.h"
#include "app/sorgente_notifiche.h"
#include "comune/widgets/stile_emoji.h"
#include "diagnostics/registro.h"

using namespace ciarlino;

int main(int argc, char** argv) {
    // Wayland lets no client place or stack its windows: in a Wayland session with
    // XWayland, the overlay goes through X11.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ciarlino"));
    QApplication::setDesktopFileName(QStringLiteral("it.ciarlino.Ciarlino"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Emoji in colour in every widget the program draws.
    QApplication::setStyle(new StileEmoji);

    // One instance per user: a second launch brings the first one's settings
    // forward and ends before watching anything.
    std::unique_ptr<AppDelegate> delegate;
    IstanzaUnica istanza(QDBusConnection::sessionBus(), [&delegate] {
        if (delegate) delegate->apriImpostazioni();
    });
    if (istanza.prendi() == IstanzaUnica::Esito::Seconda) return 0;

    delegate =
        std::make_unique<AppDelegate>(creaSorgenteNotifiche(&Registro::scrivi), creaMotoreVoce());
    delegate->avvia();
    const int esito = app.exec();
    delegate.reset();
    return esito;
}
