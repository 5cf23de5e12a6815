// Ciarlino: watches the desktop's notifications and plays each one as a scene.
#include <QApplication>
#include <QDBusConnection>
#include <QProcessEnvironment>
#include <cstdio>

#include "app/app_delegate.h"
#include "app/display_x.h"
#include "app/istanza_unica.h"
#include "app/motore_voce.h"
#include "app/riga_di_comando.h"
#include "app/sorgente_notifiche.h"
#include "diagnostics/registro.h"

using namespace ciarlino;

namespace {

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

    delegate =
        std::make_unique<AppDelegate>(creaSorgenteNotifiche(&Registro::scrivi), creaMotoreVoce());
    delegate->avvia();
    // Started with a command: this instance does it itself, once running.
    if (!azione.isEmpty()) delegate->eseguiAzione(azione, parametri);
    const int esito = app.exec();
    delegate.reset();
    return esito;
}
