// Ciarlino: watches the desktop's notifications and plays each one as a scene.
#include <QApplication>
#include <QPixmapCache>
#include <QDBusConnection>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>

#include "app/app_delegate.h"
#include "app/desktop_linux/display_x.h"
#include "app/desktop_linux/servizi_desktop_linux.h"
#include "app/istanza_unica.h"
#include "app/motore_voce.h"
#include "app/riga_di_comando.h"
#include "app/sorgente_notifiche.h"
#include "comune/widgets/stile_emoji.h"
#include "registro/registro.h"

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

void scrivi(std::FILE* dove, const QString& testo) {
    std::fputs(testo.toLocal8Bit().constData(), dove);
    std::fflush(dove);
}

}  // namespace

int main(int argc, char** argv) {
    // The command line first: help, version and mistakes need no display and never
    // reach a running instance.
    QStringList argomenti;
    for (int i = 0; i < argc; ++i) argomenti << QString::fromLocal8Bit(argv[i]);
    const Comando comando = RigaDiComando::leggi(argomenti);
    switch (comando.azione) {
        case Comando::Azione::Aiuto: {
            scrivi(stdout, RigaDiComando::uso());
            return 0;
        }
        case Comando::Azione::Versione:
            scrivi(stdout, RigaDiComando::versione());
            return 0;
        case Comando::Azione::Errore: {
            scrivi(stderr, QStringLiteral("ciarlino: ") + comando.messaggio + QLatin1Char('\n') +
                               RigaDiComando::uso());
            return 2;
        }
        default:
            break;
    }

    const QString senzaDisplay = displayMancante(QProcessEnvironment::systemEnvironment());
    if (!senzaDisplay.isEmpty()) {
        scrivi(stderr, senzaDisplay + QLatin1Char('\n'));
        return 1;
    }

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
    // Qt's pixmap cache ages what it holds on a 30-second timer, which wakes an idle
    // program after every repaint of a window; what the style caches there is cheap to
    // draw again.
    QPixmapCache::setCacheLimit(0);

    // One instance per user: a second launch hands its command (or, with none, the
    // request to bring the settings forward) to the first one and ends before
    // watching anything.
    std::unique_ptr<AppDelegate> delegate;
    IstanzaUnica istanza(
        QDBusConnection::sessionBus(),
        [&delegate] {
            if (delegate) delegate->apriImpostazioni();
        },
        [&delegate](const QString& nome, const QVariantList& parametri) {
            return delegate && delegate->eseguiAzione(nome, parametri);
        });
    const QString azione = RigaDiComando::nomeAzione(comando);
    const QVariantList parametri = RigaDiComando::parametriAzione(comando);
    switch (istanza.prendi(azione, parametri)) {
        case IstanzaUnica::Esito::Seconda:
            return 0;
        case IstanzaUnica::Esito::Rifiutata: {
            scrivi(stderr,
                   QStringLiteral("ciarlino: l'istanza in corso non ha eseguito il comando.\n"));
            return 1;
        }
        default:
            break;
    }

    delegate = std::make_unique<AppDelegate>(creaSorgenteNotifiche(&Registro::scrivi),
                                             creaMotoreVoce(),
                                             std::make_unique<ServiziDesktopLinux>());
    delegate->avvia();
    // Started with a command: this instance does it itself, once running.
    if (!azione.isEmpty()) delegate->eseguiAzione(azione, parametri);
    std::atexit(&uscitaDalCicloDegliEventi);
    const int esito = app.exec();
    chiusuraOrdinata = true;
    // A new launch must not wait for whatever the clean-up below may wait for (a speech
    // service that does not answer): the name goes first.
    istanza.rilascia();
    delegate.reset();
    return esito;
}
