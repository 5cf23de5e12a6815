// Ciarlino: watches the desktop's notifications and plays each one as a scene.
#include <QCoreApplication>

#include "app/sorgente_notifiche.h"
#include "diagnostics/registro.h"
#include "intake/notifiche_watcher.h"
#include "settings/impostazioni.h"

using namespace ciarlino;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ciarlino"));

    Impostazioni::registraPredefiniti();

    const Scrittore registro = &Registro::scrivi;
    const std::unique_ptr<Accessibilita> sorgente = creaSorgenteNotifiche(registro);
    NotificheWatcher watcher(*sorgente, orologioDiSistema(), registro);
    watcher.nascondiBannerOriginale = Impostazioni::booleano(Impostazioni::chiaveNascondi);
    // Read at every notification, so a change of the setting applies to the next one.
    watcher.deveNascondere = [] { return Impostazioni::booleano(Impostazioni::chiaveNascondi); };
    watcher.allaNotifica = [](const NotificaLetta& notifica) {
        if (notifica.app) Impostazioni::ricordaApp(*notifica.app);
        // The character is chosen here, once per notification; the overlay that
        // plays it joins when the shell does.
        Impostazioni::scegli(notifica.app);
    };

    Registro::scrivi(QStringLiteral("Ciarlino avviata, accessibilita=") +
                     (NotificheWatcher::permessoConcesso(*sorgente, false) ? QStringLiteral("true")
                                                                          : QStringLiteral("false")));
    watcher.avvia();
    return app.exec();
}
