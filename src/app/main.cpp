// Ciarlino: watches the desktop's notifications and plays each one as a scene.
#include <QApplication>

#include "app/app_delegate.h"
#include "app/motore_voce.h"
#include "app/sorgente_notifiche.h"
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
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate(creaSorgenteNotifiche(&Registro::scrivi), creaMotoreVoce());
    delegate.avvia();
    return app.exec();
}
