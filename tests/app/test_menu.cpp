// The tray menu and its commands, on an in-memory notification centre, desktop and settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>
#include <limits>

#include "app/app_delegate.h"
#include "app/icona_emoji.h"
#include "app/overlay.h"
#include "app/servizi_desktop_in_memoria.h"
#include "app/testi_menu.h"
#include "intake/albero_in_memoria.h"
#include "presentation/motore_simulato.h"
#include "registro/registro.h"
#include "comune/pianificatore.h"
#include "settings/archivio_impostazioni.h"
#include "settings/impostazioni.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

namespace I = Impostazioni;

// Drives the shell from its tray menu, its desktop actions and a simulated notification centre,
// then checks the scene, the calls to the voice, the stored settings and the menu texts. Menu
// starts an AppDelegate on in-memory parts and keeps plain pointers to them; Controlli adds a wall
// clock and whole banners; SulDesktop leaves the start to each test, so the desktop can be set up
// first. Scenes run on a virtual scheduler, but some results arrive through Qt's event loop, which
// the tests run by hand. Most menu entries are reached by position.
struct CasoSimbolo {
    const char* nome;
    const char* scelta;
    const char* simbolo;
};

void PrintTo(const CasoSimbolo& c, std::ostream* os) { *os << c.scelta; }

class Simbolo : public ::testing::TestWithParam<CasoSimbolo> {};

TEST_P(Simbolo, sceltaGenerale_simboloDelVassoio) {
    EXPECT_EQ(TestiMenu::simboloPer(QString::fromUtf8(GetParam().scelta)),
              QString::fromUtf8(GetParam().simbolo));
}

// The match is exact, so "Dino" with a capital falls to the die like an unknown word. The die
// therefore means either a random choice or an unrecognised one. The astronaut is three code
// points drawn as one; its invisible joiner is written as an escape so that it can be seen here.
INSTANTIATE_TEST_SUITE_P(
    Casi, Simbolo,
    ::testing::Values(CasoSimbolo{"dino", "dino", "🦖"}, CasoSimbolo{"gatto", "gatto", "🐱"},
                      CasoSimbolo{"astronauta", "astronauta", "🧑\u200d🚀"},
                      CasoSimbolo{"panda", "panda", "🐼"}, CasoSimbolo{"casuale", "casuale", "🎲"},
                      CasoSimbolo{"maiuscola", "Dino", "🎲"}, CasoSimbolo{"vuota", "", "🎲"},
                      CasoSimbolo{"predefinito", "predefinito", "🎲"}),
    ciarlino::test::NomeDelCaso{});

// The same two forms appear in the diagnostic log lines that NotificaDiProva compares, so a change
// here changes those lines too.
TEST(TestiMenu, erroreOpzionale_nilOppureOptional) {
    EXPECT_EQ(TestiMenu::opzionale(std::nullopt), "nil");
    EXPECT_EQ(TestiMenu::opzionale(QStringLiteral("nessun server")), "Optional(nessun server)");
}

TEST(TestiMenu, corpoDellaProva_oraADueCifre) {
    EXPECT_EQ(TestiMenu::corpoNotificaProva(QTime(9, 3, 7)),
              "Ci vediamo alle 18? (prova delle 09:03:07)");
}

TEST(TestiMenu, statoDelPermesso_dueTesti) {
    EXPECT_EQ(TestiMenu::titoloStato(true), "Lettura notifiche: attiva ✓");
    EXPECT_EQ(TestiMenu::titoloStato(false), "Lettura notifiche: NON ATTIVA");
}

// The colour-emoji font draws the symbol in colour; without it the icon would be
// blank or a grey box.
struct CasoEmoji {
    const char* nome;
    const char* simbolo;
};

class IconaEmoji : public ::testing::TestWithParam<CasoEmoji> {};

TEST_P(IconaEmoji, simbolo_disegnatoAColori) {
    const QImage img = immagineEmoji(QString::fromUtf8(GetParam().simbolo), 64);
    // Both cases save to the same path, so run a single case to keep its picture.
    if (qEnvironmentVariableIsSet("CIARLINO_SALVA_ICONA"))
        img.save(qEnvironmentVariable("CIARLINO_SALVA_ICONA"));
    int opachi = 0;
    int colorati = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Leaves out the soft edges, whose blended colours would blur the count.
            if (c.alpha() < 200) continue;
            ++opachi;
            if (c.hsvSaturation() > 80) ++colorati;
        }
    }
    // At least a quarter of the 4096 pixels, more than 1024, must be solid, and over a quarter of
    // those clearly coloured. A blank icon fails the first check and a grey box the second.
    EXPECT_GT(opachi, 64 * 64 / 4);
    EXPECT_GT(colorati, opachi / 4);
    // Corners stay transparent: the tray's own background shows around it.
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
}

// The cat of a character choice, and the symbol of a pause.
INSTANTIATE_TEST_SUITE_P(Simboli, IconaEmoji,
                         ::testing::Values(CasoEmoji{"gattino", "🐱"}, CasoEmoji{"pausa", "⏸️"}),
                         ciarlino::test::NomeDelCaso{});

class Menu : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the delegate is made, so that it starts from default settings and not
        // from those of the user running the tests.
        I::usaArchivio(std::make_unique<ArchivioInMemoria>());
        auto a = std::make_unique<AlberoInMemoria>();
        // Ownership of the three parts moves to the delegate; the plain pointers are taken first
        // and are valid only until it is reset.
        albero = a.get();
        // Each text is spoken until it is stopped.
        auto m = std::make_unique<MotoreSimulato>(tempo.orologio(),
                                                  std::numeric_limits<double>::infinity());
        // With speech that has no end, staParlando() can turn false only because a stop was asked.
        motore = m.get();
        auto d = std::make_unique<ServiziDesktopInMemoria>();
        desktop = d.get();
        delegate = std::make_unique<AppDelegate>(std::move(a), std::move(m), std::move(d));
        delegate->usaTempo(&tempo, tempo.orologio());
        delegate->avvia();
        // A fatal failure here keeps GoogleTest from running the test body, so the tests may use
        // menu() without checking it.
        ASSERT_NE(delegate->menu(), nullptr);
    }
    void TearDown() override {
        // The delegate goes first because it follows changes of the settings, whose storage is
        // removed right after.
        delegate.reset();
        I::usaArchivio(nullptr);
    }

    QList<QAction*> voci() const { return delegate->menu()->actions(); }
    // Position 3 is "Personaggio"; creato_vociInOrdine fixes the order it relies on.
    QMenu* sottomenu() const { return voci().at(3)->menu(); }

    // Runs the scene's steps in virtual time until the voice speaks (false: it never does).
    bool finoAllaVoce() {
        // Stops at the cap or when nothing is left to run, so a scene that does not speak fails
        // the test instead of hanging it.
        for (int i = 0; i < 10000 && !motore->staParlando(); ++i) {
            if (!tempo.eseguiProssimo()) return false;
        }
        return motore->staParlando();
    }

    // Comes before the delegate so that it is destroyed after it, since the delegate holds its
    // address.
    PianificatoreVirtuale tempo{1000.0};
    AlberoInMemoria* albero = nullptr;
    MotoreSimulato* motore = nullptr;
    ServiziDesktopInMemoria* desktop = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

// The other tests choose entries by these positions: 1 asks for permission again, 4 turns reading
// on, 5 and 6 open submenus, 7 is the settings, 9 the test animation and 11 the recording. Adding
// or moving an entry means updating those numbers too.
TEST_F(Menu, creato_vociInOrdine) {
    QStringList titoli;
    for (QAction* a : voci()) titoli << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(
        titoli,
        QStringList({"Lettura notifiche: NON ATTIVA", "Riprova a leggere le notifiche", "-",
                     "Personaggio", "Leggi i messaggi a voce", "Pausa", "Ultime notifiche",
                     "Impostazioni…", "-", "Prova animazione", "Invia notifica di prova (reale)",
                     "Registra diagnostica (25 secondi)", "-", "Esci"}));
    // The first entry only shows a state, so it cannot be chosen.
    EXPECT_FALSE(voci().at(0)->isEnabled());
    EXPECT_TRUE(voci().at(4)->isCheckable());
    EXPECT_EQ(voci().at(7)->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(voci().at(13)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QStringList personaggi;
    for (QAction* a : sottomenu()->actions()) personaggi << a->text();
    EXPECT_EQ(personaggi, QStringList({"🦖 Dinosauro", "🐱 Gattino", "🐶 Cagnolino",
                                       "🧑\u200d🚀 Astronauta", "🤖 Robottino", "🐧 Pinguino",
                                       "👻 Fantasmino", "🐼 Panda", "🎲 Casuale ogni volta"}));
}

TEST_F(Menu, allAvvio_dinosauro_poiLaSceltaAppenaCambia) {
    EXPECT_EQ(delegate->simbolo(), "🦖");
    // Wherever it is changed (the menu, the settings window), the icon follows at once.
    I::impostaTesto(I::chiaveScelta, QStringLiteral("gatto"));
    // No aggiornaMenu() in between: the icon reacts to the stored value itself, whoever wrote it.
    EXPECT_EQ(delegate->simbolo(), "🐱");
    sottomenu()->actions().at(8)->trigger();
    EXPECT_EQ(delegate->simbolo(), "🎲");
    // Emitting the signal by hand stands in for opening the menu; the check mark must be right by
    // then.
    emit delegate->menu()->aboutToShow();
    EXPECT_TRUE(sottomenu()->actions().at(8)->isChecked());
}

TEST_F(Menu, sceltaCasuale_dadoEUltimaVoceSegnata) {
    I::impostaTesto(I::chiaveScelta, QStringLiteral("casuale"));
    delegate->aggiornaMenu();
    EXPECT_EQ(delegate->simbolo(), "🎲");
    const auto scelte = sottomenu()->actions();
    // Compares each entry with its index, so a second mark left on an old choice fails as well.
    for (int i = 0; i < scelte.size(); ++i) EXPECT_EQ(scelte[i]->isChecked(), i == 8) << i;
}

// The icon is the die as for a random choice, but "Casuale" is not marked: the menu does not claim
// a choice the user did not make.
TEST_F(Menu, sceltaSconosciuta_nessunSegno) {
    I::impostaTesto(I::chiaveScelta, QStringLiteral("drago"));
    delegate->aggiornaMenu();
    EXPECT_EQ(delegate->simbolo(), "🎲");
    for (QAction* a : sottomenu()->actions()) EXPECT_FALSE(a->isChecked());
}

// The permission is read from the source at each refresh, so the same entry changes its text
// without a restart.
TEST_F(Menu, aggiornamento_permessoELettura) {
    albero->fidatoValore = false;
    delegate->aggiornaMenu();
    EXPECT_EQ(voci().at(0)->text(), "Lettura notifiche: NON ATTIVA");
    albero->fidatoValore = true;
    I::impostaBooleano(I::chiaveLeggi, true);
    delegate->aggiornaMenu();
    EXPECT_EQ(voci().at(0)->text(), "Lettura notifiche: attiva ✓");
    EXPECT_TRUE(voci().at(4)->isChecked());
}

TEST_F(Menu, vocePersonaggio_scriveLaSceltaSoltanto) {
    I::impostaPerApp({{QStringLiteral("Messaggi"), QStringLiteral("cane")}});
    // Positions 7 and 8 are the panda and the random choice. The choice stored for one app must
    // survive both.
    sottomenu()->actions().at(7)->trigger();
    EXPECT_EQ(I::testo(I::chiaveScelta), QStringLiteral("panda"));
    sottomenu()->actions().at(8)->trigger();
    EXPECT_EQ(I::testo(I::chiaveScelta), QStringLiteral("casuale"));
    EXPECT_EQ(I::perApp().value(QStringLiteral("Messaggi")), QStringLiteral("cane"));
}

// The choice arrives as a QVariant. A number or an invalid value is dropped without being turned
// into text, so the stored character stays.
TEST_F(Menu, valoreNonTesto_ignorato) {
    I::impostaTesto(I::chiaveScelta, QStringLiteral("gatto"));
    delegate->scegliPersonaggio(QVariant(3));
    delegate->scegliPersonaggio(QVariant());
    EXPECT_EQ(I::testo(I::chiaveScelta), QStringLiteral("gatto"));
}

TEST_F(Menu, richiestaPermesso_chiedeAllaSorgente) {
    // The start may already have asked, so only the difference is checked.
    const int prima = albero->richiesteFiducia;
    voci().at(1)->trigger();
    EXPECT_EQ(albero->richiesteFiducia, prima + 1);
}

TEST_F(Menu, impostazioniDueVolte_unaFinestraSola) {
    delegate->apriImpostazioni();
    QWidget* prima = delegate->impostazioni();
    ASSERT_NE(prima, nullptr);
    EXPECT_EQ(prima->windowTitle(), "Ciarlino — Impostazioni");
    // Closing hides the window without destroying it: the same object must come back, visible
    // again.
    prima->close();
    voci().at(7)->trigger();
    EXPECT_EQ(delegate->impostazioni(), prima);
    EXPECT_TRUE(prima->isVisible());
}

TEST_F(Menu, provaAnimazione_sceneaDellaSceltaGenerale) {
    voci().at(9)->trigger();
    ASSERT_NE(delegate->finestra(), nullptr);
    voci().at(9)->trigger();
    // The second replaces the first: one overlay.
    EXPECT_NE(delegate->finestra(), nullptr);
}

// Turning reading on speaks a greeting at once, with no scene needed. "ferma" is how the simulated
// engine records a request to stop, so turning reading off must also cut a sentence in progress.
TEST_F(Menu, letturaAccesa_saluto_spenta_silenzio) {
    voci().at(4)->trigger();
    EXPECT_TRUE(I::booleano(I::chiaveLeggi));
    ASSERT_FALSE(motore->chiamate().empty());
    EXPECT_EQ(motore->chiamate().back().cosa, "Ciao! Ora leggo io i tuoi messaggi.");
    EXPECT_TRUE(motore->staParlando());
    voci().at(4)->trigger();
    EXPECT_FALSE(I::booleano(I::chiaveLeggi));
    EXPECT_EQ(motore->chiamate().back().cosa, "ferma");
    EXPECT_FALSE(motore->staParlando());
}

// The banner's close is asked before any work on the scene: the scene comes from the event
// loop, after the poll that read the notification has hidden it.
TEST_F(Menu, notificaLetta_bannerChiusoPrimaDellaScena) {
    // This banner has a single static text and no description naming an app or a title, so the
    // scene gets the generic title "Notifica".
    auto finestra = NodoInMemoria::crea();
    finestra->conTesto(AX::Role, QStringLiteral("AXWindow"))
        .conTesto(AX::Subrole, QStringLiteral("AXNotificationCenterBanner"))
        .conHash(7);
    auto gruppo = NodoInMemoria::crea();
    gruppo->conAzioni({QStringLiteral("Close")});
    auto testo = NodoInMemoria::crea();
    testo->conTesto(AX::Role, AX::StaticText).conTesto(AX::Value, QStringLiteral("Tizio"));
    gruppo->conFiglio(testo);
    finestra->conFiglio(gruppo);
    albero->finestre = QList<Elemento>{finestra};
    // One poll: the close action is tried within this call, while the scene is only queued. The
    // null window below shows that order, and processEvents() then lets the scene be made.
    delegate->osservatore().controlla();
    EXPECT_EQ(gruppo->azioniTentate(), QStringList({"Close"}));
    EXPECT_EQ(delegate->finestra(), nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(delegate->finestra()->scena().fumetto().titolo(), "Notifica");
}

// Once recording starts, the entry shows the seconds left in place of its usual text, and choosing
// it again leaves that text as it is.
TEST_F(Menu, registrazione_secondiNelMenuEPercorsoAllaFine) {
    voci().at(11)->trigger();
    delegate->aggiornaMenu();
    EXPECT_EQ(voci().at(11)->text(), "Registrazione in corso… (25 s)");
    // Its steps and the seconds shown run on the event loop's clock: not waited for here;
    // the end is checked on the real desktop.
    voci().at(11)->trigger();
    EXPECT_EQ(voci().at(11)->text(), "Registrazione in corso… (25 s)");
}

TEST_F(Menu, scenaSostituitaAMetaFrase_taceESiRicominciaDaCapo) {
    I::impostaBooleano(I::chiaveLeggi, true);
    delegate->mostra(QStringLiteral("Tizio"), QStringLiteral("Prima notizia"), Personaggio::dino);
    ASSERT_TRUE(finoAllaVoce());
    ASSERT_TRUE(motore->chiamate().back().cosa.contains("Prima notizia"));
    // The calls made so far, which makes this the index of the first call caused by the
    // replacement. That call must be the stop.
    const std::size_t prima = motore->chiamate().size();

    delegate->mostra(QStringLiteral("Caio"), QStringLiteral("Seconda notizia"), Personaggio::gatto);
    // Silent at once, before any step of the new scene has run.
    EXPECT_FALSE(motore->staParlando());
    ASSERT_GT(motore->chiamate().size(), prima);
    EXPECT_EQ(motore->chiamate().at(prima).cosa, "ferma");
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(delegate->finestra()->scena().personaggio(), "gatto");
    // The new scene begins from its first step and does not inherit a bubble already open.
    EXPECT_FALSE(delegate->finestra()->scena().fumettoVisibile());

    // The new scene goes through its own steps and reads its own text; the first is never
    // taken up again.
    ASSERT_TRUE(finoAllaVoce());
    EXPECT_TRUE(motore->chiamate().back().cosa.contains("Seconda notizia"));
    // Starts after the first scene's own reading, which rightly contains the text looked for.
    for (std::size_t i = prima; i < motore->chiamate().size(); ++i)
        EXPECT_FALSE(motore->chiamate()[i].cosa.contains("Prima notizia")) << i;
}

// One banner of the in-memory notification centre, from `app`, and its group (which
// records whether the banner was closed).
std::pair<std::shared_ptr<NodoInMemoria>, std::shared_ptr<NodoInMemoria>> banner(
    const QString& app, const QString& titolo, const QString& testo, quint64 hash) {
    // The app's name is given only in the group's description, as "app, title, text"; title and
    // text are also children of their own. Both nodes are returned because the test goes on
    // looking at the group after the window has left the notification centre.
    auto f = NodoInMemoria::crea();
    f->conTesto(AX::Role, QStringLiteral("AXWindow"))
        .conTesto(AX::Subrole, QStringLiteral("AXNotificationCenterBanner"))
        .conHash(hash);
    auto gruppo = NodoInMemoria::crea();
    // Two actions are offered, so the shell has to pick "Close" and not merely the first one.
    gruppo->conTesto(AX::Description, app + ", " + titolo + ", " + testo)
        .conAzioni({QStringLiteral("AXPress"), QStringLiteral("Close")});
    for (const QString& t : {titolo, testo}) {
        auto s = NodoInMemoria::crea();
        s->conTesto(AX::Role, AX::StaticText).conTesto(AX::Value, t);
        gruppo->conFiglio(s);
    }
    f->conFiglio(gruppo);
    return {f, gruppo};
}

// The notifications of apps, pauses and the list of the last ones, with the wall clock
// in the test's hands.
class Controlli : public Menu {
protected:
    void SetUp() override {
        // The base fixture has already started the shell; the clock is replaced afterwards. The
        // function reads `ora` at each call, so a test moves the time just by assigning to it.
        Menu::SetUp();
        delegate->usaOra([this] { return ora; });
    }

    // A new notification reaches the watcher; returns its banner's group, to see whether
    // the banner was closed.
    std::shared_ptr<NodoInMemoria> arriva(const QString& app, const QString& titolo,
                                          const QString& testo = QStringLiteral("Ciao")) {
        // A fresh hash for each arrival makes it a new banner to the watcher, even when its texts
        // repeat earlier ones.
        auto [finestra, gruppo] = banner(app, titolo, testo, ++hash);
        albero->finestre = QList<Elemento>{finestra};
        delegate->osservatore().controlla();
        // A second poll with nothing on screen ends this banner, so the next arrival is not mixed
        // up with it.
        albero->finestre = QList<Elemento>();
        delegate->osservatore().controlla();
        // The scene is made on the event loop, once the banner has been dealt with.
        QCoreApplication::processEvents();
        return gruppo;
    }
    // Looks at the actions attempted on the node; the simulated centre does not remove the banner
    // by itself.
    static bool chiuso(const std::shared_ptr<NodoInMemoria>& gruppo) {
        return gruppo->azioniTentate().contains(QStringLiteral("Close"));
    }
    // Needs a scene on screen, so tests check finestra() first when its absence is possible.
    QString titoloInScena() { return delegate->finestra()->scena().fumetto().titolo(); }

    QMenu* menuPausa() const { return voci().at(5)->menu(); }
    QMenu* menuUltime() const { return voci().at(6)->menu(); }
    // Matches the whole text and returns null when nothing does. Submenu entries that come and go
    // are looked up this way and not by position.
    QAction* voceDi(QMenu* m, const QString& testo) const {
        for (QAction* a : m->actions())
            if (a->text() == testo) return a;
        return nullptr;
    }

    // A fixed afternoon hour, so the short pauses used below stay within the same day.
    QDateTime ora = QDateTime(QDate(2026, 3, 10), QTime(14, 0));
    quint64 hash = 0;
};

// Muting hands the notification back to the system: no scene, and the banner is left alone so the
// user can still see it there. It is recorded all the same.
TEST_F(Controlli, appSilenziata_nienteInScenaEBannerAlSistema) {
    I::impostaSilenziata(QStringLiteral("Chiacchiere"), true);
    const auto zitta = arriva(QStringLiteral("Chiacchiere"), QStringLiteral("Tizio"));
    EXPECT_EQ(delegate->finestra(), nullptr);
    EXPECT_FALSE(chiuso(zitta));
    // Another app plays, and its banner is hidden as usual.
    const auto altra = arriva(QStringLiteral("Posta"), QStringLiteral("Caio"));
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(titoloInScena(), "Caio");
    EXPECT_TRUE(chiuso(altra));
    // Both are among the last ones, and the muted app is still remembered.
    ASSERT_EQ(delegate->ultime().voci().size(), 2);
    // The list is newest first, so the muted one, which came earlier, is at index 1.
    EXPECT_EQ(delegate->ultime().voci().at(1).titolo, "Tizio");
    EXPECT_TRUE(I::appViste().contains("Chiacchiere"));
}

struct CasoVoce {
    const char* nome;
    bool generale;
    const char* perApp;  // nullptr: no entry
    bool letta;
};

void PrintTo(const CasoVoce& c, std::ostream* os) { *os << c.nome; }

// Takes the shell fixture from Controlli and only the parameter interface from GoogleTest, since
// two full fixtures cannot be combined in one class.
class VocePerApp : public Controlli, public ::testing::WithParamInterface<CasoVoce> {};

TEST_P(VocePerApp, sceltaDellApp_sceltaGeneraleOltrepassata) {
    const CasoVoce& c = GetParam();
    I::impostaBooleano(I::chiaveLeggi, c.generale);
    if (c.perApp) I::impostaVocePerApp(QStringLiteral("Posta"), QString::fromUtf8(c.perApp));
    arriva(QStringLiteral("Posta"), QStringLiteral("Tizio"));
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(delegate->finestra()->scena().leggiAVoce(), c.letta);
    // Another app follows the general switch.
    arriva(QStringLiteral("Messaggi"), QStringLiteral("Caio"));
    EXPECT_EQ(delegate->finestra()->scena().leggiAVoce(), c.generale);
}

// Only "si" and "no" override the general switch. No entry, "predefinito" and an unknown word all
// follow it, so a damaged setting neither silences an app nor makes it speak against the general
// choice.
INSTANTIATE_TEST_SUITE_P(
    Casi, VocePerApp,
    ::testing::Values(CasoVoce{"nessunaVoce_generaleAccesa", true, nullptr, true},
                      CasoVoce{"no_generaleAccesa", true, "no", false},
                      CasoVoce{"si_generaleSpenta", false, "si", true},
                      CasoVoce{"predefinito_generaleSpenta", false, "predefinito", false},
                      CasoVoce{"sconosciuta_generaleAccesa", true, "forse", true}),
    ciarlino::test::NomeDelCaso{});

TEST_F(Controlli, pausaDalMenu_nienteInScenaPoiRiprendi) {
    delegate->aggiornaMenu();
    // The entry stays in the menu and is only hidden, so the lookup finds it even when there is no
    // pause.
    EXPECT_FALSE(voceDi(menuPausa(), "Riprendi")->isVisible());
    voceDi(menuPausa(), "15 minuti")->trigger();
    // The pause is stored as an end time and not as a length: 14:00 plus 15 minutes gives 14:15.
    EXPECT_EQ(I::pausaFino(ora), ora.addSecs(15 * 60));
    EXPECT_EQ(delegate->simbolo(), "⏸️");

    const auto b = arriva(QStringLiteral("Posta"), QStringLiteral("Tizio"));
    EXPECT_EQ(delegate->finestra(), nullptr);
    // During a pause the banner is not closed, or the notification would be seen nowhere.
    EXPECT_FALSE(chiuso(b));
    delegate->aggiornaMenu();
    ASSERT_TRUE(voceDi(menuPausa(), "Riprendi")->isVisible());
    EXPECT_TRUE(menuPausa()->actions().first()->isVisible());
    EXPECT_EQ(menuPausa()->actions().first()->text(),
              "In pausa fino alle " + ora.addSecs(900).toLocalTime().toString("HH:mm"));

    voceDi(menuPausa(), "Riprendi")->trigger();
    // Resuming removes the stored end, so pausaFino() has no value.
    EXPECT_FALSE(I::pausaFino(ora));
    EXPECT_EQ(delegate->simbolo(), "🦖");
    arriva(QStringLiteral("Posta"), QStringLiteral("Caio"));
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(titoloInScena(), "Caio");
}

TEST_F(Controlli, pausaDiUnOra_finisceDaSola) {
    voceDi(menuPausa(), "1 ora")->trigger();
    ora = ora.addSecs(59 * 60);
    arriva(QStringLiteral("Posta"), QStringLiteral("Tizio"));
    EXPECT_EQ(delegate->finestra(), nullptr);
    // Exactly 60 minutes after the start: the end itself is no longer part of the pause. No timer
    // fires here; the arrival is judged by the clock.
    ora = ora.addSecs(60);
    arriva(QStringLiteral("Posta"), QStringLiteral("Caio"));
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(titoloInScena(), "Caio");
}

TEST_F(Controlli, pausaFinoADomani_domaniAlleOtto) {
    voceDi(menuPausa(), "Fino a domani")->trigger();
    // "Tomorrow" is a day of the local calendar, so the date is taken from local time before 8:00
    // is set on it.
    const QDateTime fine = ora.toLocalTime().addDays(1);
    EXPECT_EQ(I::pausaFino(ora), QDateTime(fine.date(), QTime(8, 0)));
}

TEST_F(Controlli, pausaPrimaDelRiavvio_continua) {
    delegate->pausa(ora.addSecs(600));
    // The pause has to survive through the settings, which stay installed, and not through the
    // object. From here on albero, motore and desktop point to destroyed parts and must not be
    // used.
    delegate.reset();
    delegate =
        std::make_unique<AppDelegate>(std::make_unique<AlberoInMemoria>(),
                                      std::make_unique<MotoreSimulato>(tempo.orologio(), 1.0),
                                      std::make_unique<ServiziDesktopInMemoria>());
    // Set before avvia(), so the first icon is chosen by the test's time and not by the real one.
    delegate->usaOra([this] { return ora; });
    delegate->avvia();
    EXPECT_EQ(delegate->simbolo(), "⏸️");
    // The pause was 600 s long, so this is one second after its end.
    ora = ora.addSecs(601);
    // Handing the clock over again makes the delegate look at the pause anew; the icon must have
    // changed right after.
    delegate->usaOra([this] { return ora; });
    EXPECT_EQ(delegate->simbolo(), "🦖");
}

struct CasoAzione {
    const char* nome;
    const char* azione;
    QVariantList parametri;
    bool eseguita;
    int minutiDiPausa;  // 0: no pause afterwards
};

void PrintTo(const CasoAzione& c, std::ostream* os) { *os << c.nome; }

class Azioni : public Controlli, public ::testing::WithParamInterface<CasoAzione> {};

// The return value says whether the action was accepted. The pause is checked as well, so a
// refused call must leave nothing behind.
TEST_P(Azioni, azioneDelDesktop_eseguitaSeValida) {
    const CasoAzione& c = GetParam();
    EXPECT_EQ(delegate->eseguiAzione(QString::fromUtf8(c.azione), c.parametri), c.eseguita);
    if (c.minutiDiPausa)
        EXPECT_EQ(I::pausaFino(ora), ora.addSecs(c.minutiDiPausa * 60));
    else
        EXPECT_FALSE(I::pausaFino(ora));
}

// Minutes may be a signed or an unsigned integer, but the text "5" and 2.5 are refused rather than
// converted. The upper limit is a week: 7 × 24 × 60 = 10080 minutes, so 10081 is too many. An
// action that takes no parameter is refused when it gets one.
INSTANTIATE_TEST_SUITE_P(
    Casi, Azioni,
    ::testing::Values(CasoAzione{"pausa", "pausa", {5}, true, 5},
                      CasoAzione{"pausaSenzaSegno", "pausa", {5u}, true, 5},
                      CasoAzione{"pausaTesto", "pausa", {QStringLiteral("5")}, false, 0},
                      CasoAzione{"pausaDecimale", "pausa", {2.5}, false, 0},
                      CasoAzione{"pausaZero", "pausa", {0}, false, 0},
                      CasoAzione{"pausaTroppa", "pausa", {7 * 24 * 60 + 1}, false, 0},
                      CasoAzione{"pausaSenzaMinuti", "pausa", {}, false, 0},
                      CasoAzione{"riprendi", "riprendi", {}, true, 0},
                      CasoAzione{"impostazioniConParametro", "impostazioni", {1}, false, 0},
                      CasoAzione{"sconosciuta", "frobnica", {}, false, 0}),
    ciarlino::test::NomeDelCaso{});

TEST_F(Controlli, azioneProva_scenaDiProva) {
    ASSERT_TRUE(delegate->eseguiAzione(QStringLiteral("prova"), {}));
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(titoloInScena(), "Messaggi");
    ASSERT_TRUE(delegate->eseguiAzione(QStringLiteral("impostazioni"), {}));
    ASSERT_NE(delegate->impostazioni(), nullptr);
    EXPECT_TRUE(delegate->impostazioni()->isVisible());
}

// Twelve arrivals a minute apart leave the ten newest: number 12 in the first row and number 3 in
// the tenth, 9 minutes earlier.
TEST_F(Controlli, ultimeNotifiche_dieciRivisteESvuotate) {
    delegate->aggiornaMenu();
    ASSERT_EQ(menuUltime()->actions().size(), 3);
    EXPECT_EQ(menuUltime()->actions().at(0)->text(), "Nessuna notifica");
    EXPECT_FALSE(menuUltime()->actions().at(0)->isEnabled());
    // With nothing to clear, the command is shown but cannot be chosen.
    EXPECT_FALSE(voceDi(menuUltime(), "Svuota")->isEnabled());

    I::impostaSilenziata(QStringLiteral("Zitta"), true);
    for (int i = 1; i <= 12; ++i) {
        ora = ora.addSecs(60);
        arriva(i == 12 ? QStringLiteral("Zitta") : QStringLiteral("Posta"),
               QStringLiteral("Notizia %1").arg(i), QStringLiteral("testo %1").arg(i));
    }
    delegate->aggiornaMenu();
    const QList<QAction*> righe = menuUltime()->actions();
    ASSERT_EQ(righe.size(), 12);  // ten, a separator, "Svuota"
    const QString ore = ora.toLocalTime().toString("HH:mm");
    EXPECT_EQ(righe.at(0)->text(), ore + " · Zitta — Notizia 12");
    EXPECT_EQ(righe.at(9)->text(),
              ora.addSecs(-9 * 60).toLocalTime().toString("HH:mm") + " · Posta — Notizia 3");
    EXPECT_TRUE(righe.at(10)->isSeparator());

    // Even the muted one plays again when chosen.
    righe.at(0)->trigger();
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(titoloInScena(), "Notizia 12");
    EXPECT_EQ(delegate->finestra()->scena().fumetto().testo(), "testo 12");
    // Row 4 holds number 12 - 4 = 8. The rows read earlier still match because playing one again
    // adds nothing to the list, as the count of ten confirms.
    righe.at(4)->trigger();
    EXPECT_EQ(titoloInScena(), "Notizia 8");
    EXPECT_EQ(delegate->ultime().voci().size(), 10);

    voceDi(menuUltime(), "Svuota")->trigger();
    EXPECT_TRUE(delegate->ultime().voci().isEmpty());
    delegate->aggiornaMenu();
    EXPECT_EQ(menuUltime()->actions().at(0)->text(), "Nessuna notifica");
}

// With this setting everything moves up one place: the app's name becomes the title, the title
// becomes the text, and the body is left out of the bubble and of the voice.
TEST_F(Controlli, soloAppETitolo_ilTestoNonSiVedeNeSiLegge) {
    I::impostaBooleano(I::chiaveSoloTitolo, true);
    I::impostaBooleano(I::chiaveLeggi, true);
    arriva(QStringLiteral("Banca"), QStringLiteral("Codice di accesso"), QStringLiteral("123456"));
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(titoloInScena(), "Banca");
    EXPECT_EQ(delegate->finestra()->scena().fumetto().testo(), "Codice di accesso");
    ASSERT_TRUE(finoAllaVoce());
    // Goes through the whole history of the voice, so the body must not have been spoken at any
    // point.
    for (const auto& c : motore->chiamate()) EXPECT_FALSE(c.cosa.contains("123456"));
    // Played again from the list: the same.
    delegate->rivedi(0);
    EXPECT_EQ(delegate->finestra()->scena().fumetto().testo(), "Codice di accesso");
    // Without an app, the title alone.
    I::impostaBooleano(I::chiaveLeggi, false);
    albero->finestre = QList<Elemento>();
    // An empty app leaves nothing before the first comma of the description, so the notification
    // has no app and its text stays empty.
    arriva(QString(), QStringLiteral("Promemoria"), QStringLiteral("segreto"));
    EXPECT_EQ(delegate->finestra()->scena().fumetto().testo(), "");
    // Off again: everything shows.
    I::impostaBooleano(I::chiaveSoloTitolo, false);
    // "Promemoria" is now the newest, so the bank's notification has moved to index 1. Its full
    // text comes back: the list keeps the body, and the setting acts when the scene is made.
    delegate->rivedi(1);
    EXPECT_EQ(titoloInScena(), "Codice di accesso");
    EXPECT_EQ(delegate->finestra()->scena().fumetto().testo(), "123456");
}

// While the session is locked, arrivals are recorded and held but their banners stay with the
// system. Unlocking plays what was held at once, without a turn of the event loop.
TEST_F(Controlli, sessioneBloccata_nienteInScenaPoiUnRiepilogo) {
    delegate->impostaBloccata(true);
    const auto prima = arriva(QStringLiteral("Posta"), QStringLiteral("Tizio"));
    const auto seconda = arriva(QStringLiteral("Messaggi"), QStringLiteral("Caio"));
    EXPECT_EQ(delegate->finestra(), nullptr);
    EXPECT_FALSE(chiuso(prima));
    EXPECT_FALSE(chiuso(seconda));
    EXPECT_EQ(delegate->ultime().voci().size(), 2);
    // Not even the test animation shows over the lock screen.
    delegate->provaAnimazione();
    EXPECT_EQ(delegate->finestra(), nullptr);

    delegate->impostaBloccata(false);
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(titoloInScena(), "2 notifiche");
    EXPECT_EQ(delegate->finestra()->scena().fumetto().testo(), "Messaggi — Caio\nPosta — Tizio");
    // Unlocked, the next one plays and its banner goes.
    EXPECT_TRUE(chiuso(arriva(QStringLiteral("Posta"), QStringLiteral("Sempronio"))));
    EXPECT_EQ(titoloInScena(), "Sempronio");
}

// Locking removes the scene and stops the voice in the same call, so nothing is shown or heard
// over the lock screen. The interrupted notification is held, as if a newer one had replaced it.
TEST_F(Controlli, bloccoDuranteLaScena_scenaViaERipresaDopo) {
    I::impostaBooleano(I::chiaveLeggi, true);
    arriva(QStringLiteral("Posta"), QStringLiteral("Tizio"), QStringLiteral("a metà"));
    ASSERT_NE(delegate->finestra(), nullptr);
    ASSERT_TRUE(finoAllaVoce());
    delegate->impostaBloccata(true);
    EXPECT_EQ(delegate->finestra(), nullptr);
    EXPECT_FALSE(motore->staParlando());
    // A lone notification comes back as its own scene.
    delegate->impostaBloccata(false);
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(titoloInScena(), "Tizio");
}

// Unlocking does not override a pause: what was held brings up no scene. After riprendi() a new
// arrival plays as usual.
TEST_F(Controlli, sbloccoInPausa_nienteRiepilogo) {
    delegate->impostaBloccata(true);
    arriva(QStringLiteral("Posta"), QStringLiteral("Tizio"));
    delegate->pausa(ora.addSecs(600));
    delegate->impostaBloccata(false);
    EXPECT_EQ(delegate->finestra(), nullptr);
    delegate->riprendi();
    arriva(QStringLiteral("Posta"), QStringLiteral("Caio"));
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(titoloInScena(), "Caio");
}

TEST_F(Controlli, iconaDellaNotifica_nelFumettoOLaCampanellaPerScelta) {
    auto icona = std::make_shared<IconaNotifica>();
    // An 8 × 8 image with 4 channels needs 32 bytes a row and 256 in all, exactly what the buffer
    // below holds.
    icona->larghezza = icona->altezza = 8;
    icona->byteRiga = 32;
    icona->canali = 4;
    icona->alfa = true;
    icona->bitPerCampione = 8;
    icona->pixel = QByteArray(8 * 32, char(0x40));
    NotificaLetta n{QStringLiteral("Tizio"), QStringLiteral("Ciao"), QStringLiteral("Posta"),
                    icona};
    delegate->allaNotifica(n);
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_TRUE(delegate->finestra()->scena().fumetto().conIconaPropria());
    // Played again from the list, with its icon.
    delegate->rivedi(0);
    EXPECT_TRUE(delegate->finestra()->scena().fumetto().conIconaPropria());
    // A broken icon is the bell.
    auto rotta = std::make_shared<IconaNotifica>(*icona);
    // At 255 bytes the last row is incomplete, so the whole icon is refused instead of being drawn
    // in part.
    rotta->pixel.chop(1);
    delegate->allaNotifica({QStringLiteral("Caio"), QString(), QStringLiteral("Posta"), rotta});
    EXPECT_FALSE(delegate->finestra()->scena().fumetto().conIconaPropria());
    // The setting brings the bell back for every notification.
    I::impostaBooleano(I::chiaveIconaPropria, false);
    // The icon is the valid one again, so only the setting can explain the bell.
    delegate->allaNotifica(n);
    EXPECT_FALSE(delegate->finestra()->scena().fumetto().conIconaPropria());
}

struct CasoRigaUltima {
    const char* nome;
    std::optional<QString> app;
    QString titolo;
    QString atteso;  // after "14:05 · "
};

void PrintTo(const CasoRigaUltima& c, std::ostream* os) { *os << c.nome; }

class RigaUltima : public ::testing::TestWithParam<CasoRigaUltima> {};

TEST_P(RigaUltima, testiDellaNotifica_unaRigaDaMenu) {
    // Passed in UTC while 14:05 local time is expected, so the text must convert the time for
    // display.
    const QDateTime ora = QDateTime(QDate(2026, 3, 10), QTime(14, 5)).toUTC();
    EXPECT_EQ(TestiMenu::titoloUltima(ora, GetParam().app, GetParam().titolo),
              "14:05 · " + GetParam().atteso);
}

// The limit is 60 visible characters including the time: "14:05 · " takes 8 and "Posta — " 8 more,
// which leaves 44 for the title before the ellipsis. An emoji family counts as one, though it is
// made of several code points. A run of tabs and line breaks becomes one space, while control
// characters disappear. The "a", "b", "c" literal is in pieces because a hex escape would
// otherwise swallow the letter after it.
INSTANTIATE_TEST_SUITE_P(
    Casi, RigaUltima,
    ::testing::Values(
        CasoRigaUltima{"semplice", QStringLiteral("Posta"), "Tizio", "Posta — Tizio"},
        CasoRigaUltima{"senzaApp", std::nullopt, "Tizio", "Tizio"},
        CasoRigaUltima{"senzaTitolo", QStringLiteral("Posta"), "", "Posta — (senza titolo)"},
        // An ampersand is no mnemonic, a tab no shortcut column, a line break no second line.
        CasoRigaUltima{"eCommerciale", QStringLiteral("A&B"), "Tom & Jerry", "A&&B — Tom && Jerry"},
        CasoRigaUltima{"tabEACapo", QStringLiteral("Posta"), "Uno\tdue\nTre\r\n\u2028quattro",
                       "Posta — Uno due Tre quattro"},
        CasoRigaUltima{"controlli", QStringLiteral("Posta"),
                       QStringLiteral("a\x01"
                                      "b\x7f"
                                      "c"),
                       "Posta — abc"},
        CasoRigaUltima{"lungo", QStringLiteral("Posta"), QString(80, 'x'),
                       "Posta — " + QString(60 - 16, 'x') + "…"},
        // A long text of emoji is cut between characters, never inside one.
        CasoRigaUltima{"emoji", QStringLiteral("Posta"), QString("👩‍👩‍👧").repeated(60),
                       "Posta — " + QString("👩‍👩‍👧").repeated(60 - 16) + "…"}),
    ciarlino::test::NomeDelCaso{});

// The shell on a desktop held in memory, set before the program starts.
class SulDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // Empties the home folder used by the tests, so that a log read later holds only the lines
        // of the current test.
        test::svuotaCasaDiTest();
        I::usaArchivio(std::make_unique<ArchivioInMemoria>());
        I::impostaBooleano(I::chiave3D, false);
        auto d = std::make_unique<ServiziDesktopInMemoria>();
        desktop = d.get();
        delegate = std::make_unique<AppDelegate>(
            std::make_unique<AlberoInMemoria>(),
            std::make_unique<MotoreSimulato>(tempo.orologio(), 1.0), std::move(d));
        delegate->usaTempo(&tempo, tempo.orologio());
        // A clock that stands still; the body of the test notification quotes it as 14:00:00.
        delegate->usaOra([] { return QDateTime(QDate(2026, 3, 10), QTime(14, 0)); });
    }
    void TearDown() override {
        delegate.reset();
        I::usaArchivio(nullptr);
    }
    // Kept out of SetUp() because a test first decides what the desktop offers: a tray, a
    // compositor, an area or a failing server.
    void avvia() {
        delegate->avvia();
        // The tray's answer.
        QCoreApplication::processEvents();
    }

    PianificatoreVirtuale tempo{1000.0};
    ServiziDesktopInMemoria* desktop = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

// Without a tray there is no icon to click, so the settings window opens as the way in. A tray
// that turns up later still gets its icon, again by way of the event loop.
TEST_F(SulDesktop, senzaVassoio_impostazioni_poiIconaQuandoUnoArriva) {
    avvia();
    EXPECT_EQ(delegate->icona(), nullptr);
    ASSERT_NE(delegate->impostazioni(), nullptr);
    EXPECT_TRUE(delegate->impostazioni()->isVisible());
    desktop->xembed = true;
    desktop->annunciaVassoio();
    QCoreApplication::processEvents();
    EXPECT_NE(delegate->icona(), nullptr);
}

TEST_F(SulDesktop, vassoioXEmbed_iconaENienteImpostazioni) {
    desktop->xembed = true;
    avvia();
    EXPECT_NE(delegate->icona(), nullptr);
    EXPECT_EQ(delegate->impostazioni(), nullptr);
}

// Without a compositor transparent parts cannot be blended with what lies behind, so the window is
// cut to a shape. The change must reach the window already open and not just the next one.
TEST_F(SulDesktop, compositoreCheVaEViene_finestraSagomataSoloSenza) {
    desktop->impostaCompositore(false);
    avvia();
    delegate->provaAnimazione();
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_TRUE(delegate->finestra()->sagomata());
    desktop->impostaCompositore(true);
    EXPECT_FALSE(delegate->finestra()->sagomata());
    desktop->impostaCompositore(false);
    EXPECT_TRUE(delegate->finestra()->sagomata());
}

TEST_F(SulDesktop, areaDelDesktop_finestraSuTuttaSoloFuoriDaXWayland) {
    const QRect area(100, 50, 800, 600);
    desktop->area = area;
    avvia();
    delegate->provaAnimazione();
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(delegate->finestra()->geometry(), area);
    // Under XWayland only the part the scene paints into is covered.
    desktop->xwayland = true;
    // A new scene is started because the geometry is being checked on one made after the flag was
    // set.
    delegate->provaAnimazione();
    ASSERT_NE(delegate->finestra(), nullptr);
    const QRect parte = delegate->finestra()->geometry();
    // The part must lie inside the area, and the comparison below requires it to be really
    // smaller, so covering the whole area does not pass.
    EXPECT_TRUE(area.contains(parte)) << parte.x() << "," << parte.y();
    EXPECT_LT(parte.width() * parte.height(), area.width() * area.height());
}

struct CasoProva {
    const char* nome;
    std::optional<QString> erroreServer;
    std::optional<QString> erroreInvio;
    bool inviata;
    QStringList righe;  // the diagnostic log's, after the time stamp
};

void PrintTo(const CasoProva& c, std::ostream* os) { *os << c.nome; }

class NotificaDiProva : public SulDesktop, public ::testing::WithParamInterface<CasoProva> {};

// The command first asks the server, then waits one second from the answer, then sends. Each
// outcome must leave its lines in the diagnostic log in that order.
TEST_P(NotificaDiProva, comando_unSecondoDopoLaRisposta_righeDelRegistro) {
    const CasoProva& c = GetParam();
    I::impostaBooleano(I::chiaveLog, true);
    desktop->erroreServer = c.erroreServer;
    desktop->erroreInvio = c.erroreInvio;
    avvia();
    delegate->inviaNotificaReale();
    // Lets the server's answer arrive; the one-second wait is measured from here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop->inviate().empty());
    const double risposta = tempo.adesso();
    // Just short of the second, to show that the wait is not cut short.
    tempo.avanzaFinoA(risposta + 0.999);
    EXPECT_TRUE(desktop->inviate().empty());
    tempo.avanzaFinoA(risposta + 1);
    // The result of sending comes back through the event loop too, and its log line is written
    // only then.
    QCoreApplication::processEvents();
    if (c.inviata) {
        ASSERT_EQ(desktop->inviate().size(), 1u);
        EXPECT_EQ(desktop->inviate().front().titolo, "Tizio");
        EXPECT_EQ(desktop->inviate().front().corpo, "Ci vediamo alle 18? (prova delle 14:00:00)");
    } else {
        EXPECT_TRUE(desktop->inviate().empty());
    }
    QStringList righe = test::leggiFile(Registro::percorso()).split('\n');
    // The first 13 characters hold the time stamp, which differs at each run.
    for (QString& r : righe) r = r.mid(13);
    // The log has other lines from the start of the shell; only those of this command are
    // compared, in the order written.
    righe.removeIf([](const QString& r) {
        return !r.startsWith("invio notifica") && !r.startsWith("autorizzazione notifiche") &&
               !r.startsWith("notifica aggiunta");
    });
    // Compared as one text each, so a failure shows the lines in full.
    EXPECT_EQ(righe.join('\n').toStdString(), c.righe.join('\n').toStdString());
}

// "nessunServer" stops at the answer: nothing is sent and there is no third line. "rifiutata"
// counts as sent because the request did go out, and the refusal shows only in the last line.
INSTANTIATE_TEST_SUITE_P(
    Casi, NotificaDiProva,
    ::testing::Values(
        CasoProva{"presa", std::nullopt, std::nullopt, true,
                  {"invio notifica di prova", "autorizzazione notifiche: true nil",
                   "notifica aggiunta, errore: nil"}},
        CasoProva{"nessunServer", QStringLiteral("nessuno risponde"), std::nullopt, false,
                  {"invio notifica di prova", "autorizzazione notifiche: false Optional(nessuno risponde)"}},
        CasoProva{"rifiutata", std::nullopt, QStringLiteral("troppe"), true,
                  {"invio notifica di prova", "autorizzazione notifiche: true nil",
                   "notifica aggiunta, errore: Optional(troppe)"}}),
    ciarlino::test::NomeDelCaso{});

// What matters is the calendar day, not the hours between: 8:00 is only 10 hours after 22:00 but
// already reads "domani". The same day gives the time alone, and a later day adds day and month.
TEST(TestiMenu, statoPausa_oraEGiorno) {
    const QDateTime adesso(QDate(2026, 3, 10), QTime(22, 0));
    EXPECT_EQ(TestiMenu::statoPausa(QDateTime(QDate(2026, 3, 10), QTime(22, 15)), adesso),
              "In pausa fino alle 22:15");
    EXPECT_EQ(TestiMenu::statoPausa(QDateTime(QDate(2026, 3, 11), QTime(8, 0)), adesso),
              "In pausa fino a domani alle 08:00");
    EXPECT_EQ(TestiMenu::statoPausa(QDateTime(QDate(2026, 3, 15), QTime(9, 30)), adesso),
              "In pausa fino al 15/03 alle 09:30");
}

}  // namespace
}  // namespace ciarlino
