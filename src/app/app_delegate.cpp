#include "app/app_delegate.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <future>

#include "app/icona_emoji.h"
#include "app/icona_notifica.h"
#include "app/icona_sni.h"
#include "app/log_app.h"
#include "app/menu_vassoio.h"
#include "app/osservatore_blocco.h"
#include "app/overlay.h"
#include "app/riga_di_comando.h"
#include "app/servizi_desktop.h"
#include "app/testi_menu.h"
#include "characters3d/caricatore_personaggi.h"
#include "characters3d/personaggio_modello.h"
#include "characters3d/vista/dino_3d_view.h"
#include "comune/pianificatore.h"
#include "comune/pulizia_testo.h"
#include "comune/scrittore.h"
#include "diagnostics/registratore.h"
#include "intake/lettura_banner.h"
#include "presentation/dino_scene.h"
#include "presentation/fumetto.h"
#include "registro/registro.h"
#include "settings/impostazioni.h"
#include "settings/vista/finestra_impostazioni.h"

namespace ciarlino {
namespace {

// What the scene of a notification shows and says: with "Mostra solo app e titolo" the
// body stays off the screen and out of the voice, and the app's name comes first.
std::pair<QString, QString> testiDaMostrare(const std::optional<QString>& app,
                                            const QString& titolo, const QString& testo) {
    if (!Impostazioni::booleano(Impostazioni::chiaveSoloTitolo)) return {titolo, testo};
    if (app && !app->isEmpty()) return {*app, titolo};
    return {titolo, QString()};
}

}  // namespace

AppDelegate::AppDelegate(std::unique_ptr<Accessibilita> sorgente,
                         std::unique_ptr<MotoreVoce> motoreVoce,
                         std::unique_ptr<ServiziDesktop> servizi)
    : sorgente_(std::move(sorgente)),
      servizi_(std::move(servizi)),
      contesto_(std::make_unique<QObject>()),
      voce_(std::move(motoreVoce)),
      watcher(*sorgente_, orologioDiSistema(), &Registro::scrivi),
      simbolo_(TestiMenu::simboloIniziale),
      simboloScelta_(TestiMenu::simboloIniziale),
      adesso_([] { return QDateTime::currentDateTimeUtc(); }),
      finePausa_(std::make_unique<QTimer>()),
      pianificatoreQt_(std::make_unique<PianificatoreQt>()) {
    // The characters' loading lines go to the diagnostic log, like the watcher's.
    CaricatorePersonaggi::scriviCondivisoSu(&Registro::scrivi);
    finePausa_->setSingleShot(true);
    QObject::connect(finePausa_.get(), &QTimer::timeout, contesto_.get(), [this] { seguiPausa(); });
}

AppDelegate::~AppDelegate() {
    Impostazioni::alCambioTesto({});
    // The tray icons refer to the menu: they go first.
    statusItem.reset();
    sni_.reset();
}

void AppDelegate::avvia() {
    // Loading the colour-emoji font takes most of the time before the icon can be
    // shown: the first symbol is drawn meanwhile, on its own thread.
    simboloPronto_ = std::async(
        std::launch::async, [] { return immagineEmoji(TestiMenu::simboloIniziale, latoIcona); });
    Impostazioni::registraPredefiniti();
    watcher.nascondiBannerOriginale = Impostazioni::booleano(Impostazioni::chiaveNascondi);
    // Read at every notification, so a change of the setting applies to the next one.
    // A notification that is not played keeps its banner: whether it is played is decided
    // here, before the watcher asks.
    watcher.deveNascondere = [this] {
        return !lasciaBanner_ && Impostazioni::booleano(Impostazioni::chiaveNascondi);
    };
    // The scene is made once the watcher has asked for the banner to be closed: all its work
    // (settings written, character, bubble, first frame) would otherwise keep the system's
    // banner on screen, and the first scene after start, which makes what is made once, the
    // longest.
    watcher.allaNotifica = [this](const NotificaLetta& n) {
        lasciaBanner_ = restaAlSistema(n.app);
        QTimer::singleShot(0, contesto_.get(), [this, n] { allaNotifica(n); });
    };
    // What the watcher saw goes into a recording that runs.
    watcher.alBannerVisto = [this](const NotificheWatcher::BannerVisto& b) {
        if (registratore && !registratore->finita())
            registratore->annota(b.app, b.titolo, b.chiuso);
    };
    // The tray shows the general choice as soon as it changes, wherever it was changed.
    Impostazioni::alCambioTesto([this](const QString& chiave) {
        if (chiave != Impostazioni::chiaveScelta) return;
        impostaSimbolo(TestiMenu::simboloPer(
            Impostazioni::testo(Impostazioni::chiaveScelta).value_or(rawValue(Personaggio::dino))));
    });
    Registro::scrivi(QStringLiteral("Ciarlino avviata, accessibilita=") +
                     testoBooleano(LetturaBanner::permessoConcesso(*sorgente_, false)));
    // Every character's files are read now, before the watcher starts, so that no
    // scene waits for them.
    for (Personaggio p : tuttiIPersonaggi()) PersonaggioModello::precarica(rawValue(p));
    osservatoreBlocco_ = std::make_unique<OsservatoreBlocco>(
        QDBusConnection::sessionBus(), QDBusConnection::systemBus(),
        [this](bool bloccata) { impostaBloccata(bloccata); });
    watcher.avvia();
    creaMenu();
    // A pause set before a restart goes on until it ends.
    seguiPausa();
}

void AppDelegate::allaNotifica(const NotificaLetta& notifica) {
    if (notifica.app) Impostazioni::ricordaApp(*notifica.app);
    const QDateTime adesso = adesso_();
    ultime_.aggiungi({adesso, notifica.app, notifica.titolo, notifica.testo, notifica.icona});
    lasciaBanner_ = false;
    if (Impostazioni::silenziata(notifica.app)) {
        Registro::scrivi(QStringLiteral("app silenziata: ") + notifica.app.value_or(QString()));
        lasciaBanner_ = true;
        return;
    }
    if (const auto fino = Impostazioni::pausaFino(adesso)) {
        Registro::scrivi(QStringLiteral("in pausa fino alle ") +
                         fino->toLocalTime().toString(QStringLiteral("HH:mm:ss")) +
                         QStringLiteral(": notifica lasciata al sistema"));
        lasciaBanner_ = true;
        return;
    }
    if (bloccata_) {
        // Nobody sees the screen: kept for the catch-up after unlocking.
        Registro::scrivi(QStringLiteral("sessione bloccata: notifica tenuta per dopo"));
        arretrati_.aggiungi(notifica);
        return;
    }
    const auto [titolo, testo] = testiDaMostrare(notifica.app, notifica.titolo, notifica.testo);
    mostraScena(titolo, testo, Impostazioni::scegli(notifica.app), {{notifica}, 0}, std::nullopt,
                notifica.app, immagineIconaPer(notifica.icona));
}

void AppDelegate::mostra(const QString& titolo, const QString& testo, Personaggio personaggio,
                         const std::optional<QString>& app) {
    mostraScena(titolo, testo, personaggio, {}, std::nullopt, app);
}

QImage AppDelegate::immagineIconaPer(const std::shared_ptr<const IconaNotifica>& icona) const {
    if (!icona || !Impostazioni::booleano(Impostazioni::chiaveIconaPropria)) return {};
    QScreen* schermo = servizi_->schermoAttivo();
    const double rapporto = schermo ? schermo->devicePixelRatio() : 1.0;
    const int lato =
        int(std::ceil(Fumetto::latoIcona * rapporto * Impostazioni::dimensione() / 100.0));
    return immagineIcona(*icona, lato, cartelleApplicazioni());
}

bool AppDelegate::restaAlSistema(const std::optional<QString>& app) const {
    return bloccata_ || Impostazioni::silenziata(app) ||
           Impostazioni::pausaFino(adesso_()).has_value();
}

void AppDelegate::impostaBloccata(bool bloccata) {
    if (bloccata == bloccata_) return;
    bloccata_ = bloccata;
    if (bloccata_) {
        Registro::scrivi(QStringLiteral("sessione bloccata"));
        // A scene on screen goes at once; what it had not yet shown comes after unlocking.
        if (window) {
            if (!window->scena().letta() && inScena_.quante() > 0)
                arretrati_.aggiungiTutte(inScena_.notifiche, inScena_.contateSoltanto);
            inScena_ = {};
            window.reset();
            voce_.ferma();
        }
        return;
    }
    Registro::scrivi(QStringLiteral("sessione sbloccata"));
    if (Impostazioni::pausaFino(adesso_())) {
        // Paused meanwhile: what came stays the system's, as during the pause.
        arretrati_.prendi();
        return;
    }
    mostraArretrati();
}

void AppDelegate::mostraArretrati() {
    if (arretrati_.vuoto() || bloccata_) return;
    Arretrati::Raccolta r = arretrati_.prendi();
    QStringList titoli;
    for (auto it = r.notifiche.crbegin(); it != r.notifiche.crend(); ++it) titoli << it->titolo;
    Registro::scrivi(QStringLiteral("arretrate: ") + elencoTraVirgolette(titoli) +
                     (r.contateSoltanto > 0 ? QStringLiteral(" e altre %1").arg(r.contateSoltanto)
                                            : QString()));
    if (r.notifiche.size() == 1 && r.contateSoltanto == 0) {
        const NotificaLetta n = r.notifiche.constFirst();
        const auto [titolo, testo] = testiDaMostrare(n.app, n.titolo, n.testo);
        mostraScena(titolo, testo, Impostazioni::scegli(n.app), std::move(r), std::nullopt, n.app);
        return;
    }
    const TestiRiepilogo t = testiRiepilogo(r, 5, &Fumetto::suUnaRiga);
    // The newest notification's app chooses the character, as its own scene would have.
    const std::optional<QString> app =
        r.notifiche.isEmpty() ? std::nullopt : r.notifiche.constLast().app;
    mostraScena(t.titolo, t.testo, Impostazioni::scegli(app), std::move(r), t.parlato);
}

void AppDelegate::mostraScena(const QString& titolo, const QString& testo, Personaggio personaggio,
                              Arretrati::Raccolta notifiche, std::optional<QString> parlato,
                              const std::optional<QString>& app, QImage icona) {
    // Nothing shows on a locked session, not even a test: the overlay could stand above the
    // lock screen.
    if (bloccata_) {
        Registro::scrivi(QStringLiteral("sessione bloccata: nessuna animazione"));
        return;
    }
    // A notification whose bubble was cut short is kept for later; the previous scene goes at
    // once, wherever it was, and nothing of it is read on.
    if (window && !window->scena().letta() && inScena_.quante() > 0) {
        QStringList titoli;
        for (const NotificaLetta& n : inScena_.notifiche) titoli << n.titolo;
        Registro::scrivi(QStringLiteral("tenuta per dopo: ") + elencoTraVirgolette(titoli));
        arretrati_.aggiungiTutte(inScena_.notifiche, inScena_.contateSoltanto);
    }
    inScena_ = {};
    window.reset();
    voce_.ferma();

    QScreen* schermo = servizi_->schermoAttivo();
    if (!schermo) return;
    const QRect area = servizi_->areaDisponibile(schermo);

    Registro::scrivi(QStringLiteral("animazione: ") + rawValue(personaggio));
    const bool grafica3D = Impostazioni::booleano(Impostazioni::chiave3D);
    const bool leggiAVoce = Impostazioni::leggiAVocePer(app);
    AmbienteScena ambiente;
    ambiente.voce = &voce_;
    ambiente.pianificatore = pianificatore_;
    ambiente.orologio = orologioScene_;
    ambiente.creaFigura3D = creaFigura3D(&caricaPersonaggioModello);
    ambiente.registro = &Registro::scrivi;
    ambiente.icona = std::move(icona);
    auto scena = std::make_unique<DinoScene>(
        titolo, testo, rawValue(personaggio), grafica3D, leggiAVoce, [this] { chiudiFinestra(); },
        ambiente);
    if (parlato) scena->impostaParlato(std::move(*parlato));
    inScena_ = std::move(notifiche);
    window = std::make_unique<Overlay>(std::move(scena), area, servizi_->osservaCompositore(),
                                       servizi_->suXWayland(), Impostazioni::dimensione() / 100.0);
    window->impostaPixelDiretti(servizi_->pixelDiretti(window->winId()));
    window->show();
    window->raise();
}

void AppDelegate::usaTempo(Pianificatore* pianificatore, Orologio orologio) {
    pianificatore_ = pianificatore;
    orologioScene_ = std::move(orologio);
}

void AppDelegate::chiudiFinestra() {
    // Called from inside the scene's last step: hide now, destroy once the step has returned.
    if (!window) return;
    window->hide();
    window.release()->deleteLater();
    inScena_ = {};
    // What was cut short by the scene that just ended comes now.
    mostraArretrati();
}

void AppDelegate::creaMenu() {
    MenuVassoio::Comandi comandi;
    comandi.richiediPermesso = [this] { richiediPermesso(); };
    comandi.scegliPersonaggio = [this](const QVariant& scelta) { scegliPersonaggio(scelta); };
    comandi.cambiaLeggi = [this] { cambiaLeggi(); };
    comandi.pausa = [this](const QDateTime& fino) { pausa(fino); };
    comandi.riprendi = [this] { riprendi(); };
    comandi.rivedi = [this](int indice) { rivedi(indice); };
    comandi.svuotaUltime = [this] { svuotaUltime(); };
    comandi.apriImpostazioni = [this] { apriImpostazioni(); };
    comandi.provaAnimazione = [this] { provaAnimazione(); };
    comandi.inviaNotificaReale = [this] { inviaNotificaReale(); };
    comandi.salvaDiagnostica = [this] { salvaDiagnostica(); };
    comandi.adesso = [this] { return adesso_(); };
    menu_ = std::make_unique<MenuVassoio>(std::move(comandi));
    QObject::connect(menu(), &QMenu::aboutToShow, contesto_.get(), [this] { aggiornaMenu(); });

    // Qt decides once per process, at its first tray call, whether a
    // StatusNotifierItem host exists: no tray call is made before one is known,
    // and a tray host that appears later gets an icon made anew.
    servizi_->alNuovoVassoio([this] { cercaVassoio(false); });
    cercaVassoio(true);
}

void AppDelegate::cercaVassoio(bool avvio) {
    servizi_->chiediOspiteSni([this, avvio](bool ospite) {
        if (ospite) {
            qCInfo(lcApp) << "system tray present: icon shown";
            creaIcona(true);
        } else if (!statusItem && !sni_ && servizi_->vassoioXEmbed()) {
            creaIcona(false);
        }
        if (avvio && !statusItem && !sni_) {
            // Without a tray the user would have no way in.
            qCInfo(lcApp) << "no system tray: the settings window opens";
            apriImpostazioni();
        }
    });
}

void AppDelegate::creaIcona(bool ospiteSni) {
    QElapsedTimer cronometro;
    cronometro.start();
    const auto immagine = [this] {
        if (simboloPronto_.valid() && simbolo_ == TestiMenu::simboloIniziale)
            return simboloPronto_.get();
        return immagineEmoji(simbolo_, latoIcona);
    };
    if (ospiteSni) {
        // Our own item: its menu answers every host (Qt's own export leaves the root item
        // without properties, and some hosts then show an empty menu).
        statusItem.reset();
        if (sni_) {
            sni_->registra();
            return;
        }
        sni_ = std::make_unique<IconaSni>(menu(), QDBusConnection::sessionBus());
        // Under XWayland the pointer's place is where it last crossed an X window, not the
        // tray: the menu goes to the bottom-right corner of the screen the user works on,
        // where such a tray (swaybar) sits by default.
        if (servizi_->suXWayland())
            sni_->impostaPosizioneMenu([this](const QPoint& proposta) {
                QScreen* schermo = servizi_->schermoAttivo();
                return schermo ? servizi_->areaDisponibile(schermo).bottomRight() : proposta;
            });
        if (sni_->esportata()) {
            sni_->impostaIcona(immagine());
            aggiornaRegistrazione();
            qCDebug(lcApp) << "tray icon ready in" << cronometro.elapsed() << "ms";
            return;
        }
        sni_.reset();
    }
    statusItem.reset();
    statusItem = std::make_unique<QSystemTrayIcon>();
    statusItem->setToolTip(QCoreApplication::applicationName());
    statusItem->setIcon(QIcon(QPixmap::fromImage(immagine())));
    statusItem->setContextMenu(menu());
    aggiornaRegistrazione();
    statusItem->show();
    qCDebug(lcApp) << "tray icon ready in" << cronometro.elapsed() << "ms";
}

void AppDelegate::impostaSimbolo(const QString& simbolo) {
    simboloScelta_ = simbolo;
    mostraSimbolo();
}

void AppDelegate::mostraSimbolo() {
    const auto fino = Impostazioni::pausaFino(adesso_());
    const QString simbolo = fino ? TestiMenu::simboloPausa : simboloScelta_;
    aggiornaRegistrazione();
    if (simbolo == simbolo_) return;
    simbolo_ = simbolo;
    if (statusItem) statusItem->setIcon(iconaEmoji(simbolo_));
    if (sni_) sni_->impostaIcona(immagineEmoji(simbolo_, latoIcona));
}

void AppDelegate::seguiPausa() {
    const QDateTime adesso = adesso_();
    const auto fino = Impostazioni::pausaFino(adesso);
    finePausa_->stop();
    if (fino) {
        // Timers count at most 24 days; a later end is looked at again then.
        const qint64 ms = std::min<qint64>(adesso.msecsTo(*fino) + 1, qint64(1) << 31) - 1;
        finePausa_->start(int(std::max<qint64>(ms, 0)));
    } else if (pausaSegnalata_) {
        Registro::scrivi(QStringLiteral("pausa finita"));
    }
    pausaSegnalata_ = fino.has_value();
    mostraSimbolo();
}

void AppDelegate::pausa(const QDateTime& fino) {
    Impostazioni::impostaPausa(fino);
    Registro::scrivi(QStringLiteral("pausa fino alle ") +
                     fino.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    seguiPausa();
}

void AppDelegate::riprendi() {
    if (!Impostazioni::testo(Impostazioni::chiavePausa).value_or(QString()).isEmpty())
        Impostazioni::togliPausa();
    seguiPausa();
}

void AppDelegate::rivedi(int indice) {
    if (indice < 0 || indice >= ultime_.voci().size()) return;
    // A copy: playing it may change the list.
    const UltimeNotifiche::Voce voce = ultime_.voci().at(indice);
    const auto [titolo, testo] = testiDaMostrare(voce.app, voce.titolo, voce.testo);
    mostraScena(titolo, testo, Impostazioni::scegli(voce.app), {}, std::nullopt, voce.app,
                immagineIconaPer(voce.icona));
}

void AppDelegate::svuotaUltime() {
    ultime_.svuota();
    aggiornaUltime();
}

void AppDelegate::aggiornaUltime() {
    if (menu_) menu_->aggiornaUltime(ultime_.voci());
}

bool AppDelegate::eseguiAzione(const QString& nome, const QVariantList& parametri) {
    if (nome == QLatin1String("impostazioni") && parametri.isEmpty()) {
        apriImpostazioni();
        return true;
    }
    if (nome == QLatin1String("prova") && parametri.isEmpty()) {
        provaAnimazione();
        return true;
    }
    if (nome == QLatin1String("riprendi") && parametri.isEmpty()) {
        riprendi();
        return true;
    }
    if (nome == QLatin1String("pausa") && parametri.size() == 1) {
        QVariant valore = parametri.first();
        if (valore.canConvert<QDBusVariant>())
            valore = qvariant_cast<QDBusVariant>(valore).variant();
        bool numero = false;
        const qlonglong minuti = valore.toLongLong(&numero);
        const bool intero =
            valore.typeId() != QMetaType::Double && valore.typeId() != QMetaType::QString;
        if (!numero || !intero || minuti < 1 || minuti > RigaDiComando::minutiMassimi) return false;
        pausa(adesso_().addSecs(minuti * 60));
        return true;
    }
    return false;
}

void AppDelegate::usaOra(std::function<QDateTime()> adesso) {
    adesso_ = std::move(adesso);
    seguiPausa();
}

void AppDelegate::aggiornaMenu() {
    if (!menu_) return;
    const QString scelta =
        Impostazioni::testo(Impostazioni::chiaveScelta).value_or(rawValue(Personaggio::dino));
    menu_->aggiornaStato(LetturaBanner::permessoConcesso(*sorgente_, false),
                         Impostazioni::booleano(Impostazioni::chiaveLeggi), scelta,
                         Impostazioni::pausaFino(adesso_()));
    impostaSimbolo(TestiMenu::simboloPer(scelta));
    aggiornaUltime();
    aggiornaRegistrazione();
}

void AppDelegate::aggiornaRegistrazione() {
    const bool inCorso = registratore && !registratore->finita();
    if (menu_)
        menu_->aggiornaDiagnostica(inCorso
                                       ? TestiMenu::titoloRegistrazione(registratore->secondiRimasti())
                                       : TestiMenu::titoloDiagnostica);
    if (inCorso) suggerimento_ = TestiMenu::titoloRegistrazione(registratore->secondiRimasti());
    const QString nome = QCoreApplication::applicationName();
    // A pause shows in the tooltip as well, above what the recording says.
    QStringList righe;
    if (const auto fino = Impostazioni::pausaFino(adesso_()))
        righe << TestiMenu::statoPausa(*fino, adesso_());
    if (!suggerimento_.isEmpty()) righe << suggerimento_;
    const QString sotto = righe.join(QLatin1Char('\n'));
    if (sni_) sni_->impostaSuggerimento(nome, sotto);
    if (statusItem)
        statusItem->setToolTip(sotto.isEmpty() ? nome : nome + QLatin1Char('\n') + sotto);
}

void AppDelegate::scegliPersonaggio(const QVariant& scelta) {
    if (scelta.typeId() != QMetaType::QString) return;
    Impostazioni::impostaTesto(Impostazioni::chiaveScelta, scelta.toString());
}

void AppDelegate::cambiaLeggi() {
    const bool prima = Impostazioni::booleano(Impostazioni::chiaveLeggi);
    Impostazioni::impostaBooleano(Impostazioni::chiaveLeggi, !prima);
    if (prima)
        voce_.ferma();
    else
        voce_.leggi(TestiMenu::saluto);
}

void AppDelegate::richiediPermesso() {
    // Asking retries the connection to the bus; there is no settings page to open.
    LetturaBanner::permessoConcesso(*sorgente_, true);
}

void AppDelegate::apriImpostazioni() {
    if (!finestraImpostazioni) {
        finestraImpostazioni = std::make_unique<FinestraImpostazioni>([this](Personaggio p) {
            mostra(TestiMenu::titoloProvaScena, TestiMenu::testoProvaScena, p);
        });
        // Centred on the screen the user is working on.
        if (QScreen* schermo = servizi_->schermoAttivo()) {
            QRect g = finestraImpostazioni->frameGeometry();
            g.moveCenter(schermo->availableGeometry().center());
            finestraImpostazioni->move(g.topLeft());
        }
    }
    finestraImpostazioni->mostra();
}

QMenu* AppDelegate::menu() const { return menu_ ? menu_->menu() : nullptr; }

QWidget* AppDelegate::impostazioni() const { return finestraImpostazioni.get(); }

void AppDelegate::provaAnimazione() {
    mostra(TestiMenu::titoloProvaScena, TestiMenu::testoProvaScena,
           Impostazioni::scegli(std::nullopt));
}

void AppDelegate::inviaNotificaReale() {
    Registro::scrivi(QStringLiteral("invio notifica di prova"));
    // A notification server that answers is the authorisation to send.
    servizi_->chiediServerNotifiche([this](const std::optional<QString>& errore) {
        const bool concessa = !errore;
        Registro::scrivi(QStringLiteral("autorizzazione notifiche: ") + testoBooleano(concessa) +
                         QLatin1Char(' ') + TestiMenu::opzionale(errore));
        if (!concessa) return;
        const QString corpo = TestiMenu::corpoNotificaProva(adesso_().toLocalTime().time());
        Pianificatore& tempo = pianificatore_ ? *pianificatore_ : *pianificatoreQt_;
        const auto attesa = proveInAttesa_.emplace(proveInAttesa_.end());
        *attesa = tempo.dopo(std::chrono::seconds(1), [this, attesa, corpo] {
            inviaProva(corpo);
            proveInAttesa_.erase(attesa);
        });
    });
}

void AppDelegate::inviaProva(const QString& corpo) {
    servizi_->inviaNotifica(TestiMenu::titoloNotificaProva, corpo,
                            [](const std::optional<QString>& errore) {
                                Registro::scrivi(QStringLiteral("notifica aggiunta, errore: ") +
                                                 TestiMenu::opzionale(errore));
                            });
}

void AppDelegate::salvaDiagnostica() {
    // A recording still running is dropped with its recorder and writes nothing.
    registratore = std::make_unique<Registratore>(*sorgente_);
    registratore->allaFine = [this](bool scritto) {
        const QString percorso = registratore->percorso();
        Registro::scrivi((scritto ? QStringLiteral("registrazione salvata: ")
                                  : QStringLiteral("registrazione non salvata: ")) +
                         percorso);
        suggerimento_ = TestiMenu::registrazioneSalvata(percorso, scritto);
        orologioRegistrazione_.reset();
        aggiornaRegistrazione();
    };
    registratore->avvia();
    // The seconds left, on the menu line and in the tooltip, while it runs.
    orologioRegistrazione_ = std::make_unique<QTimer>();
    orologioRegistrazione_->setInterval(1000);
    QObject::connect(orologioRegistrazione_.get(), &QTimer::timeout, contesto_.get(),
                     [this] { aggiornaRegistrazione(); });
    orologioRegistrazione_->start();
    aggiornaRegistrazione();
}

}  // namespace ciarlino
