#pragma once

#include <QString>
#include <memory>

#include "comune/scrittore.h"
#include "intake/accessibilita.h"
#include "intake/notifiche_watcher.h"
#include "presentation/voce.h"
#include "settings/personaggio.h"

namespace ciarlino {

class Overlay;

// The application: owns the notification source, the watcher and the one
// overlay slot, and plays every new notification with the chosen character.
class AppDelegate final {
public:
    // `motoreVoce` is the engine of the one voice that reads every scene aloud.
    AppDelegate(std::unique_ptr<Accessibilita> sorgente, std::unique_ptr<MotoreVoce> motoreVoce);
    ~AppDelegate();
    Q_DISABLE_COPY_MOVE(AppDelegate)

    // Start-up: defaults registered, watcher wired and started.
    void avvia();

    // Puts one scene on screen, replacing whatever scene is showing.
    void mostra(const QString& titolo, const QString& testo, Personaggio personaggio);

    // The overlay currently showing, if any.
    Overlay* finestra() const { return window.get(); }
    NotificheWatcher& osservatore() { return watcher; }

private:
    void allaNotifica(const NotificaLetta& notifica);
    void chiudiFinestra();

    std::unique_ptr<Accessibilita> sorgente_;
    // Before the overlay: its scene reads with this voice until it is gone.
    Voce voce_;
    // The overlay slot; the scene inside belongs to it, so a scene's callback can
    // never outlive the delegate.
    std::unique_ptr<Overlay> window;
    NotificheWatcher watcher;
};

}  // namespace ciarlino
