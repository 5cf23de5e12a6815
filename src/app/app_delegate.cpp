#include "app/app_delegate.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/overlay.h"
#include "characters3d/personaggio_modello.h"
#include "characters3d/vista/dino_3d_view.h"
#include "diagnostics/registro.h"
#include "intake/lettura_banner.h"
#include "presentation/dino_scene.h"
#include "settings/impostazioni.h"

namespace ciarlino {

AppDelegate::AppDelegate(std::unique_ptr<Accessibilita> sorgente,
                         std::unique_ptr<MotoreVoce> motoreVoce)
    : sorgente_(std::move(sorgente)),
      voce_(std::move(motoreVoce)),
      watcher(*sorgente_, orologioDiSistema(), &Registro::scrivi) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::avvia() {
    Impostazioni::registraPredefiniti();
    watcher.nascondiBannerOriginale = Impostazioni::booleano(Impostazioni::chiaveNascondi);
    // Read at every notification, so a change of the setting applies to the next one.
    watcher.deveNascondere = [] { return Impostazioni::booleano(Impostazioni::chiaveNascondi); };
    watcher.allaNotifica = [this](const NotificaLetta& n) { allaNotifica(n); };
    Registro::scrivi(QStringLiteral("Ciarlino avviata, accessibilita=") +
                     (LetturaBanner::permessoConcesso(*sorgente_, false)
                          ? QStringLiteral("true")
                          : QStringLiteral("false")));
    // Every character's files are read now, so that no scene waits for them.
    for (Personaggio p : tuttiIPersonaggi()) PersonaggioModello::precarica(rawValue(p));
    watcher.avvia();
}

void AppDelegate::allaNotifica(const NotificaLetta& notifica) {
    if (notifica.app) Impostazioni::ricordaApp(*notifica.app);
    mostra(notifica.titolo, notifica.testo, Impostazioni::scegli(notifica.app));
}

void AppDelegate::mostra(const QString& titolo, const QString& testo, Personaggio personaggio) {
    // The previous scene goes at once, wherever it was, and nothing of it is read on.
    window.reset();
    voce_.ferma();

    QScreen* schermo = QGuiApplication::primaryScreen();
    if (!schermo) return;
    const QRect area = schermo->availableGeometry();

    Registro::scrivi(QStringLiteral("animazione: ") + rawValue(personaggio));
    const bool grafica3D = Impostazioni::booleano(Impostazioni::chiave3D);
    const bool leggiAVoce = Impostazioni::booleano(Impostazioni::chiaveLeggi);
    AmbienteScena ambiente;
    ambiente.voce = &voce_;
    ambiente.creaFigura3D = creaFigura3D(&caricaPersonaggioModello);
    auto scena = std::make_unique<DinoScene>(
        titolo, testo, rawValue(personaggio), grafica3D, leggiAVoce, [this] { chiudiFinestra(); },
        ambiente);
    window = std::make_unique<Overlay>(std::move(scena), area, !compositoreAttivo());
    window->show();
    window->raise();
}

void AppDelegate::chiudiFinestra() {
    // Called from inside the scene's last step: hide now, destroy once the step has returned.
    if (!window) return;
    window->hide();
    window.release()->deleteLater();
}

}  // namespace ciarlino
