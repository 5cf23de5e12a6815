// Ciarlino: watches the desktop's notifications and plays each one as a scene.
#include <QApplication>
#include <QDBusConnection>
#include <cstdio>
#include <cstdlib>

#include "app/app_delegate.h"
#include "app/istanza_unica.h"
#include "app/motore_voce.h"
#include "app/sorgente_notifiche.h"
#include "comune/widgets/stile_emoji.h"
#include "diagnostics/registro.h"

using namespace ciarlino;

namespace {

// Qt's X11 platform (and Xlib under it) ends the process with exit(1) from inside the event
// loop when the display goes away. Nothing of the program has been taken down then, and the
// static objects that exit() destroys would go while Qt's platform is half gone. Everything
// worth keeping is already on disk (the settings and the log are written as they change): the
// process ends at once, with that status.
bool chiusuraOrdinata = false;

void uscitaDalCicloDegliEventi() {
    if (chiusuraOrdinata) return;
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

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
    std::atexit(&uscitaDalCicloDegliEventi);
    const int esito = app.exec();
    chiusuraOrdinata = true;
    // A new launch must not wait for whatever the clean-up below may wait for (a speech
    // service that does not answer): the name goes first.
    istanza.rilascia();
    delegate.reset();
    return esito;
}
