#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <optional>

#include "app/arretrati.h"
#include "app/ultime_notifiche.h"
#include "comune/orologio.h"
#include "comune/scrittore.h"
#include "intake/accessibilita.h"
#include "intake/notifiche_watcher.h"
#include "presentation/voce.h"
#include "settings/personaggio.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace ciarlino {

class FinestraImpostazioni;
class OsservatoreBlocco;
class IconaSni;
class MenuVassoio;
class Overlay;
class Appuntamento;
class Pianificatore;
class PianificatoreQt;
class Registratore;
class ServiziDesktop;

// The application: owns the notification source, the watcher, the one overlay
// slot, the tray icon with its menu, the settings window and the latest
// diagnostic recording, and plays every new notification with the chosen character.
class AppDelegate final {
public:
    // `motoreVoce` is the engine of the one voice that reads every scene aloud; `servizi`, the
    // desktop it runs on (its tray, screen, compositor and notification server).
    AppDelegate(std::unique_ptr<Accessibilita> sorgente, std::unique_ptr<MotoreVoce> motoreVoce,
                std::unique_ptr<ServiziDesktop> servizi);
    ~AppDelegate();
    Q_DISABLE_COPY_MOVE(AppDelegate)

    // Start-up: defaults registered, watcher wired, characters preloaded, watcher
    // started, then the tray icon and its menu (or, with no tray to show it in,
    // the settings window).
    void avvia();

    // Puts one scene on screen, replacing whatever scene is showing; read aloud as
    // the app's own choice says (no app: the general switch).
    void mostra(const QString& titolo, const QString& testo, Personaggio personaggio,
                const std::optional<QString>& app = std::nullopt);

    // Plays one notification read by the watcher: its app remembered, its character chosen,
    // its scene shown at once. The notification of a scene it replaces before that scene's
    // bubble was shown for its whole time is kept in arretrati().
    void allaNotifica(const NotificaLetta& notifica);
    // Notifications kept to be shown later. The shell plays them when a notification's scene
    // ends; whoever else adds to them calls mostraArretrati() when they may be shown.
    Arretrati& arretrati() { return arretrati_; }
    // Plays what arretrati() holds and empties it: nothing when it is empty, one notification
    // as its own scene, two or more as one catch-up scene whose bubble lists them newest first
    // (testiRiepilogo) and whose voice says how many and from which apps. A catch-up scene
    // replaced before it was read gives its notifications back to arretrati().
    void mostraArretrati();

    // Menu commands.
    // scelta: the chosen item's value; only a text is stored.
    void scegliPersonaggio(const QVariant& scelta);
    void cambiaLeggi();
    void richiediPermesso();
    void apriImpostazioni();
    void provaAnimazione();
    void inviaNotificaReale();
    void salvaDiagnostica();
    // Nothing is played until `fino`; every banner is left to the system meanwhile.
    void pausa(const QDateTime& fino);
    void riprendi();
    // Plays again the notification at `indice` of ultime() (0: the newest).
    void rivedi(int indice);
    void svuotaUltime();

    // Does a named action of the desktop entry or the command line ("impostazioni",
    // "prova", "pausa" with its minutes, "riprendi"); false for an unknown action or
    // wrong parameters.
    bool eseguiAzione(const QString& nome, const QVariantList& parametri);

    // The session was locked (true) or unlocked: while it is locked nothing is played and
    // every banner is left to the system; what arrived meanwhile is played after unlocking,
    // in one catch-up scene when there is more than one.
    void impostaBloccata(bool bloccata);
    bool bloccata() const { return bloccata_; }

    // The wall clock of pauses and of the list of notifications (tests set their own).
    void usaOra(std::function<QDateTime()> adesso);
    const UltimeNotifiche& ultime() const { return ultime_; }

    // The timing of the scenes and of the test notification from now on (tests drive them in
    // virtual time); by default the event loop's timers and the system clock. pianificatore
    // must outlive the delegate.
    void usaTempo(Pianificatore* pianificatore, Orologio orologio);

    // The menu's refresh, run each time it is about to open.
    void aggiornaMenu();

    // The overlay currently showing, if any.
    Overlay* finestra() const { return window.get(); }
    NotificheWatcher& osservatore() { return watcher; }
    QMenu* menu() const;
    // The XEmbed tray's icon, where the tray is one (null otherwise).
    QSystemTrayIcon* icona() const { return statusItem.get(); }
    // The StatusNotifierItem, where a tray host reads those (null otherwise).
    IconaSni* iconaSni() const { return sni_.get(); }
    QWidget* impostazioni() const;
    // The symbol the tray icon shows.
    const QString& simbolo() const { return simbolo_; }

private:
    // mostra, for the notifications `notifiche` (none for a test or a preview), reading
    // `parlato` aloud instead of the texts when given; read aloud as `app`'s own choice says.
    void mostraScena(const QString& titolo, const QString& testo, Personaggio personaggio,
                     Arretrati::Raccolta notifiche, std::optional<QString> parlato = {},
                     const std::optional<QString>& app = std::nullopt, QImage icona = {});
    // The image of a notification's own icon for its bubble, at the bubble's symbol size on
    // the screen the scene goes to; null for the bell.
    QImage immagineIconaPer(const std::shared_ptr<const IconaNotifica>& icona) const;
    // Whether a notification of `app` is left to the system now: its app muted, a pause on.
    bool restaAlSistema(const std::optional<QString>& app) const;
    void chiudiFinestra();
    void creaMenu();
    void cercaVassoio(bool avvio);
    void creaIcona(bool ospiteSni);
    void impostaSimbolo(const QString& simbolo);
    void mostraSimbolo();
    // Follows the stored pause: the tray's symbol, and a timer for its end.
    void seguiPausa();
    void aggiornaUltime();
    void inviaProva(const QString& corpo);
    // The recording's menu line and the icon's tooltip, as the recording stands now.
    void aggiornaRegistrazione();

    std::unique_ptr<Accessibilita> sorgente_;
    // Before everything that shows on the desktop: an overlay follows its compositor.
    std::unique_ptr<ServiziDesktop> servizi_;
    // Callbacks of timers are bound to it: they die with the delegate.
    std::unique_ptr<QObject> contesto_;
    // Before the overlay: its scene reads with this voice until it is gone.
    Voce voce_;

    std::unique_ptr<QSystemTrayIcon> statusItem;
    std::unique_ptr<IconaSni> sni_;
    // The overlay slot; the scene inside belongs to it, so a scene's callback can
    // never outlive the delegate.
    std::unique_ptr<Overlay> window;
    std::unique_ptr<FinestraImpostazioni> finestraImpostazioni;
    NotificheWatcher watcher;
    // Refreshes the recording's line and tooltip every second while it runs.
    std::unique_ptr<QTimer> orologioRegistrazione_;
    QString suggerimento_;  // the tooltip's text below the program's name
    std::unique_ptr<Registratore> registratore;
    Arretrati arretrati_;
    // The notifications the scene on screen shows.
    Arretrati::Raccolta inScena_;

    std::unique_ptr<MenuVassoio> menu_;
    QString simbolo_;
    // The symbol of the general choice, shown whenever no pause is.
    QString simboloScelta_;
    std::function<QDateTime()> adesso_;
    std::unique_ptr<QTimer> finePausa_;
    UltimeNotifiche ultime_;
    std::unique_ptr<OsservatoreBlocco> osservatoreBlocco_;
    bool bloccata_ = false;
    // The banner of the notification just handed over stays the system's.
    bool lasciaBanner_ = false;
    // A pause was on at the last look: its end gets a log line.
    bool pausaSegnalata_ = false;
    std::future<QImage> simboloPronto_;
    Pianificatore* pianificatore_ = nullptr;
    // The event loop's timers, for the waits booked while no scheduler was given.
    std::unique_ptr<PianificatoreQt> pianificatoreQt_;
    // Test notifications waiting for their moment (each goes when it has been sent).
    std::list<std::unique_ptr<Appuntamento>> proveInAttesa_;
    Orologio orologioScene_;
};

}  // namespace ciarlino
