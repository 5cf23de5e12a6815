#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <future>
#include <memory>

#include "comune/orologio.h"
#include "comune/scrittore.h"
#include "intake/accessibilita.h"
#include "intake/notifiche_watcher.h"
#include "presentation/voce.h"
#include "settings/personaggio.h"

class QAction;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace ciarlino {

class FinestraImpostazioni;
class Overlay;
class Pianificatore;
class Registratore;

// The application: owns the notification source, the watcher, the one overlay
// slot, the tray icon with its menu, the settings window and the latest
// diagnostic recording, and plays every new notification with the chosen character.
class AppDelegate final {
public:
    // `motoreVoce` is the engine of the one voice that reads every scene aloud.
    AppDelegate(std::unique_ptr<Accessibilita> sorgente, std::unique_ptr<MotoreVoce> motoreVoce);
    ~AppDelegate();
    Q_DISABLE_COPY_MOVE(AppDelegate)

    // Start-up: defaults registered, watcher wired, characters preloaded, watcher
    // started, then the tray icon and its menu (or, with no tray to show it in,
    // the settings window).
    void avvia();

    // Puts one scene on screen, replacing whatever scene is showing.
    void mostra(const QString& titolo, const QString& testo, Personaggio personaggio);

    // Menu commands.
    // scelta: the chosen item's value; only a text is stored.
    void scegliPersonaggio(const QVariant& scelta);
    void cambiaLeggi();
    void richiediPermesso();
    void apriImpostazioni();
    void provaAnimazione();
    void inviaNotificaReale();
    void salvaDiagnostica();

    // The timing of the scenes from now on (tests drive them in virtual time); by default
    // the event loop's timers and the system clock. pianificatore must outlive the delegate.
    void usaTempo(Pianificatore* pianificatore, Orologio orologio);

    // The menu's refresh, run each time it is about to open.
    void aggiornaMenu();

    // The overlay currently showing, if any.
    Overlay* finestra() const { return window.get(); }
    NotificheWatcher& osservatore() { return watcher; }
    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* icona() const { return statusItem.get(); }
    QWidget* impostazioni() const;
    // The symbol the tray icon shows.
    const QString& simbolo() const { return simbolo_; }

private:
    void allaNotifica(const NotificaLetta& notifica);
    void chiudiFinestra();
    void creaMenu();
    void cercaVassoio(bool avvio);
    void creaIcona();
    void impostaSimbolo(const QString& simbolo);
    void inviaProva(const QString& corpo);

    std::unique_ptr<Accessibilita> sorgente_;
    // Callbacks of timers and bus replies are bound to it: they die with the delegate.
    std::unique_ptr<QObject> contesto_;
    // Before the overlay: its scene reads with this voice until it is gone.
    Voce voce_;

    std::unique_ptr<QSystemTrayIcon> statusItem;
    // The overlay slot; the scene inside belongs to it, so a scene's callback can
    // never outlive the delegate.
    std::unique_ptr<Overlay> window;
    std::unique_ptr<FinestraImpostazioni> finestraImpostazioni;
    NotificheWatcher watcher;
    QAction* voceStato = nullptr;
    QAction* voceLeggi = nullptr;
    QMenu* sottomenuPersonaggio = nullptr;
    std::unique_ptr<Registratore> registratore;

    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QDBusServiceWatcher> vassoio_;
    QString simbolo_;
    std::future<QImage> simboloPronto_;
    Pianificatore* pianificatore_ = nullptr;
    Orologio orologioScene_;
};

}  // namespace ciarlino
