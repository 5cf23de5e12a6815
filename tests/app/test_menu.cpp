// The tray menu and its commands, on an in-memory notification centre and settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>
#include <limits>

#include "app/app_delegate.h"
#include "app/icona_emoji.h"
#include "app/overlay.h"
#include "app/schermo_attivo.h"
#include "app/testi_menu.h"
#include "intake/albero_in_memoria.h"
#include "presentation/motore_simulato.h"
#include "presentation/pianificatore.h"
#include "settings/archivio_impostazioni.h"
#include "settings/impostazioni.h"

namespace ciarlino {
namespace {

namespace I = Impostazioni;

struct CasoSimbolo {
    const char* scelta;
    const char* simbolo;
};

void PrintTo(const CasoSimbolo& c, std::ostream* os) { *os << c.scelta; }

class Simbolo : public ::testing::TestWithParam<CasoSimbolo> {};

TEST_P(Simbolo, sceltaGenerale_simboloDelVassoio) {
    EXPECT_EQ(TestiMenu::simboloPer(QString::fromUtf8(GetParam().scelta)),
              QString::fromUtf8(GetParam().simbolo));
}

INSTANTIATE_TEST_SUITE_P(Casi, Simbolo,
                         ::testing::Values(CasoSimbolo{"dino", "🦖"}, CasoSimbolo{"gatto", "🐱"},
                                           CasoSimbolo{"astronauta", "🧑\u200d🚀"},
                                           CasoSimbolo{"panda", "🐼"}, CasoSimbolo{"casuale", "🎲"},
                                           CasoSimbolo{"Dino", "🎲"}, CasoSimbolo{"", "🎲"},
                                           CasoSimbolo{"predefinito", "🎲"}));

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

struct CasoSchermo {
    const char* nome;
    QRect finestra;
    int indice;
};

void PrintTo(const CasoSchermo& c, std::ostream* os) { *os << c.nome; }

class Schermo : public ::testing::TestWithParam<CasoSchermo> {};

TEST_P(Schermo, finestraAttiva_schermoConPiuArea) {
    const QList<QRect> schermi{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(schermoPerFinestra(schermi, GetParam().finestra), GetParam().indice);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, Schermo,
    ::testing::Values(CasoSchermo{"dentroIlPrimo", QRect(100, 100, 400, 300), 0},
                      CasoSchermo{"dentroIlSecondo", QRect(2000, 100, 400, 300), 1},
                      // Across the edge: the screen holding most of it.
                      CasoSchermo{"acavallo", QRect(1800, 0, 400, 300), 1},
                      CasoSchermo{"fuori", QRect(5000, 5000, 10, 10), -1},
                      CasoSchermo{"vuota", QRect(), -1},
                      CasoSchermo{"aSchermoIntero", QRect(1920, 0, 1280, 1024), 1}),
    [](const auto& info) { return std::string(info.param.nome); });

struct CasoLavoro {
    const char* nome;
    QRect schermo;
    qreal rapporto;
    QRect lavoro;
    QRect area;
};

class AreaDiLavoro : public ::testing::TestWithParam<CasoLavoro> {};

TEST_P(AreaDiLavoro, schermoTagliatoAllAreaDiLavoro) {
    const CasoLavoro& c = GetParam();
    EXPECT_EQ(tagliaAlLavoro(c.schermo, c.rapporto, c.lavoro), c.area);
}

INSTANTIATE_TEST_SUITE_P(Casi, AreaDiLavoro,
                         ::testing::Values(
                             // GNOME's top bar over two monitors side by side.
                             CasoLavoro{"barraInAltoPrimo", QRect(0, 0, 1280, 800), 1,
                                        QRect(0, 32, 2560, 768), QRect(0, 32, 1280, 768)},
                             CasoLavoro{"barraInAltoSecondo", QRect(1280, 0, 1280, 800), 1,
                                        QRect(0, 32, 2560, 768), QRect(1280, 32, 1280, 768)},
                             // X11 in device pixels, the screen in points.
                             CasoLavoro{"rapportoDue", QRect(0, 0, 1280, 800), 2,
                                        QRect(0, 64, 2560, 1536), QRect(0, 32, 1280, 768)},
                             CasoLavoro{"fuori", QRect(0, 0, 1280, 800), 1, QRect(5000, 0, 10, 10),
                                        QRect(0, 0, 1280, 800)}),
                         [](const auto& info) { return std::string(info.param.nome); });

struct CasoSway {
    const char* nome;
    const char* risposta;
    QRect uscita;
};

class UscitaSway : public ::testing::TestWithParam<CasoSway> {};

TEST_P(UscitaSway, rispostaGetOutputs_rettangoloDellUscitaAttiva) {
    EXPECT_EQ(uscitaAttivaSway(GetParam().risposta), GetParam().uscita);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, UscitaSway,
    ::testing::Values(
        CasoSway{
            "laSeconda",
            R"([{"name":"HEADLESS-1","focused":false,"rect":{"x":0,"y":0,"width":1280,"height":800}},
                     {"name":"HEADLESS-2","focused":true,"rect":{"x":1280,"y":0,"width":1280,"height":800}}])",
            QRect(1280, 0, 1280, 800)},
        CasoSway{"nessunaAttiva",
                 R"([{"focused":false,"rect":{"x":0,"y":0,"width":10,"height":10}}])", QRect()},
        CasoSway{"nonUnArray", R"({"focused":true})", QRect()},
        CasoSway{"rotta", "[{\"focused\":tr", QRect()}, CasoSway{"vuota", "", QRect()}),
    [](const auto& info) { return std::string(info.param.nome); });

// The colour-emoji font draws the symbol in colour; without it the icon would be
// blank or a grey box.
TEST(IconaEmoji, gattino_disegnatoAColori) {
    const QImage img = immagineEmoji(QStringLiteral("🐱"), 64);
    if (qEnvironmentVariableIsSet("CIARLINO_SALVA_ICONA"))
        img.save(qEnvironmentVariable("CIARLINO_SALVA_ICONA"));
    int opachi = 0;
    int colorati = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() < 200) continue;
            ++opachi;
            if (c.hsvSaturation() > 80) ++colorati;
        }
    }
    EXPECT_GT(opachi, 64 * 64 / 4);
    EXPECT_GT(colorati, opachi / 4);
    // Corners stay transparent: the tray's own background shows around it.
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
}

class Menu : public ::testing::Test {
protected:
    void SetUp() override {
        I::usaArchivio(std::make_unique<ArchivioInMemoria>());
        auto a = std::make_unique<AlberoInMemoria>();
        albero = a.get();
        // Each text is spoken until it is stopped.
        auto m = std::make_unique<MotoreSimulato>(tempo.orologio(),
                                                  std::numeric_limits<double>::infinity());
        motore = m.get();
        delegate = std::make_unique<AppDelegate>(std::move(a), std::move(m));
        delegate->usaTempo(&tempo, tempo.orologio());
        delegate->avvia();
        ASSERT_NE(delegate->menu(), nullptr);
    }
    void TearDown() override {
        delegate.reset();
        I::usaArchivio(nullptr);
    }

    QList<QAction*> voci() const { return delegate->menu()->actions(); }
    QMenu* sottomenu() const { return voci().at(3)->menu(); }

    // Runs the scene's steps in virtual time until the voice speaks (false: it never does).
    bool finoAllaVoce() {
        for (int i = 0; i < 10000 && !motore->staParlando(); ++i) {
            if (!tempo.eseguiProssimo()) return false;
        }
        return motore->staParlando();
    }

    PianificatoreVirtuale tempo{1000.0};
    AlberoInMemoria* albero = nullptr;
    MotoreSimulato* motore = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(Menu, creato_vociInOrdine) {
    QStringList titoli;
    for (QAction* a : voci()) titoli << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(titoli,
              QStringList({"Lettura notifiche: NON ATTIVA", "Riprova a leggere le notifiche", "-",
                           "Personaggio", "Leggi i messaggi a voce", "Impostazioni…", "-",
                           "Prova animazione", "Invia notifica di prova (reale)",
                           "Registra diagnostica (25 secondi)", "-", "Esci"}));
    EXPECT_FALSE(voci().at(0)->isEnabled());
    EXPECT_TRUE(voci().at(4)->isCheckable());
    EXPECT_EQ(voci().at(5)->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(voci().at(11)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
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
    EXPECT_EQ(delegate->simbolo(), "🐱");
    sottomenu()->actions().at(8)->trigger();
    EXPECT_EQ(delegate->simbolo(), "🎲");
    emit delegate->menu()->aboutToShow();
    EXPECT_TRUE(sottomenu()->actions().at(8)->isChecked());
}

TEST_F(Menu, sceltaCasuale_dadoEUltimaVoceSegnata) {
    I::impostaTesto(I::chiaveScelta, QStringLiteral("casuale"));
    delegate->aggiornaMenu();
    EXPECT_EQ(delegate->simbolo(), "🎲");
    const auto scelte = sottomenu()->actions();
    for (int i = 0; i < scelte.size(); ++i) EXPECT_EQ(scelte[i]->isChecked(), i == 8) << i;
}

TEST_F(Menu, sceltaSconosciuta_nessunSegno) {
    I::impostaTesto(I::chiaveScelta, QStringLiteral("drago"));
    delegate->aggiornaMenu();
    EXPECT_EQ(delegate->simbolo(), "🎲");
    for (QAction* a : sottomenu()->actions()) EXPECT_FALSE(a->isChecked());
}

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
    sottomenu()->actions().at(7)->trigger();
    EXPECT_EQ(I::testo(I::chiaveScelta), QStringLiteral("panda"));
    sottomenu()->actions().at(8)->trigger();
    EXPECT_EQ(I::testo(I::chiaveScelta), QStringLiteral("casuale"));
    EXPECT_EQ(I::perApp().value(QStringLiteral("Messaggi")), QStringLiteral("cane"));
}

TEST_F(Menu, valoreNonTesto_ignorato) {
    I::impostaTesto(I::chiaveScelta, QStringLiteral("gatto"));
    delegate->scegliPersonaggio(QVariant(3));
    delegate->scegliPersonaggio(QVariant());
    EXPECT_EQ(I::testo(I::chiaveScelta), QStringLiteral("gatto"));
}

TEST_F(Menu, richiestaPermesso_chiedeAllaSorgente) {
    const int prima = albero->richiesteFiducia;
    voci().at(1)->trigger();
    EXPECT_EQ(albero->richiesteFiducia, prima + 1);
}

TEST_F(Menu, impostazioniDueVolte_unaFinestraSola) {
    delegate->apriImpostazioni();
    QWidget* prima = delegate->impostazioni();
    ASSERT_NE(prima, nullptr);
    EXPECT_EQ(prima->windowTitle(), "Ciarlino — Impostazioni");
    prima->close();
    voci().at(5)->trigger();
    EXPECT_EQ(delegate->impostazioni(), prima);
    EXPECT_TRUE(prima->isVisible());
}

TEST_F(Menu, provaAnimazione_sceneaDellaSceltaGenerale) {
    voci().at(7)->trigger();
    ASSERT_NE(delegate->finestra(), nullptr);
    voci().at(7)->trigger();
    // The second replaces the first: one overlay.
    EXPECT_NE(delegate->finestra(), nullptr);
}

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
    delegate->osservatore().controlla();
    EXPECT_EQ(gruppo->azioniTentate(), QStringList({"Close"}));
    EXPECT_EQ(delegate->finestra(), nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(delegate->finestra()->scena().fumetto().titolo(), "Notifica");
}

TEST_F(Menu, registrazione_secondiNelMenuEPercorsoAllaFine) {
    voci().at(9)->trigger();
    delegate->aggiornaMenu();
    EXPECT_EQ(voci().at(9)->text(), "Registrazione in corso… (25 s)");
    // Its steps and the seconds shown run on the event loop's clock: not waited for here;
    // the end is checked on the real desktop.
    voci().at(9)->trigger();
    EXPECT_EQ(voci().at(9)->text(), "Registrazione in corso… (25 s)");
}

TEST_F(Menu, scenaSostituitaAMetaFrase_taceESiRicominciaDaCapo) {
    I::impostaBooleano(I::chiaveLeggi, true);
    delegate->mostra(QStringLiteral("Tizio"), QStringLiteral("Prima notizia"), Personaggio::dino);
    ASSERT_TRUE(finoAllaVoce());
    ASSERT_TRUE(motore->chiamate().back().cosa.contains("Prima notizia"));
    const std::size_t prima = motore->chiamate().size();

    delegate->mostra(QStringLiteral("Caio"), QStringLiteral("Seconda notizia"), Personaggio::gatto);
    // Silent at once, before any step of the new scene has run.
    EXPECT_FALSE(motore->staParlando());
    ASSERT_GT(motore->chiamate().size(), prima);
    EXPECT_EQ(motore->chiamate().at(prima).cosa, "ferma");
    ASSERT_NE(delegate->finestra(), nullptr);
    EXPECT_EQ(delegate->finestra()->scena().personaggio(), "gatto");
    EXPECT_FALSE(delegate->finestra()->scena().fumettoVisibile());

    // The new scene goes through its own steps and reads its own text; the first is never
    // taken up again.
    ASSERT_TRUE(finoAllaVoce());
    EXPECT_TRUE(motore->chiamate().back().cosa.contains("Seconda notizia"));
    for (std::size_t i = prima; i < motore->chiamate().size(); ++i)
        EXPECT_FALSE(motore->chiamate()[i].cosa.contains("Prima notizia")) << i;
}

}  // namespace
}  // namespace ciarlino
