/*
 * Feeds notification calls and their replies, as plain structs, into a StatoAlbero and checks the
 * element tree that comes out of it. The tests read that tree with LetturaBanner or let a
 * NotificheWatcher poll it, so both see the shape a real source would give them. A close goes back
 * through the state's chiudi callback, where the fixture records the id and either answers at once
 * or keeps the answer for later. Time is a fake clock that the tests move by hand, and the watcher
 * polls only when controlla() is called, so each step happens at a known moment.
 */
#include <gtest/gtest.h>

#include "intake/bus/albero_bus.h"
#include "intake/lettura_banner.h"
#include "intake/notifiche_watcher.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

const QString fd = QStringLiteral("org.freedesktop.Notifications");

// The bus tree behind the element-tree interface, fed by events instead of a bus.
class SorgenteDiProva final : public Accessibilita {
public:
    // The state is shared with the fixture, not copied: what a test applies to it shows in the
    // next tree asked for.
    explicit SorgenteDiProva(std::shared_ptr<StatoAlbero> s) : stato(std::move(s)) {}
    bool fidato(bool) override { return stato->monitorVivo; }
    // Every call makes a new application over the same state, and none while the monitor is dead,
    // so the root has to be asked for again after a change of monitorVivo.
    Elemento appCentroNotifiche() override {
        return stato->monitorVivo ? creaApplicazioneBus(stato) : nullptr;
    }
    std::shared_ptr<StatoAlbero> stato;
};

class AlberoBusTest : public ::testing::Test {
protected:
    AlberoBusTest() {
        stato->monitorVivo = true;
        // Stands in for the daemon's side of a close. With risposteRinviate off, esito runs before
        // this returns, which is what lets LetturaBanner::chiudi give the outcome as its own
        // result. The lambda holds the fixture's address, so the state must not be asked to close
        // anything after the fixture is gone.
        stato->chiudi = [this](const NotificaViva& n, std::function<void(bool)> esito) {
            chiuse << n.id;
            if (risposteRinviate)
                inAttesa << std::move(esito);
            else
                esito(chiusuraRiesce);
        };
    }

    // Plays one Notify as the monitor sees it: the call, then a reply that carries the same serial
    // and goes back to the caller, which is how the two are paired. The first two calls use
    // serials 1 and 2 and give ids 1 and 2; a third with sostituisce = 1 uses serial 3, is
    // answered with id 1 again and leaves ultimoId at 2.
    quint32 mostra(const QString& app, const QString& titolo, const QString& corpo,
                   quint32 sostituisce = 0) {
        ChiamataNotify c;
        c.mittente = ":1.5";
        c.destinazione = fd;
        c.serial = ++serial;
        c.nomeApp = app;
        c.sostituisce = sostituisce;
        c.titolo = titolo;
        c.corpo = corpo;
        stato->vive.applica(c);
        const quint32 id = sostituisce ? sostituisce : ++ultimoId;
        stato->vive.applica(RispostaBus{":1.3", ":1.5", serial, true, id});
        return id;
    }

    // Walks down from a new root each time, so it gives the windows of this moment; handles taken
    // earlier are what the tests use to see how an old window answers.
    QList<Elemento> finestre() {
        const auto v = LetturaBanner::attr(sorgente.appCentroNotifiche(), AX::Windows);
        return v ? v->elementi : QList<Elemento>();
    }

    // The order of these three matters: the state is built with the clock's function and the
    // source with the state.
    test::OrologioFinto orologio;
    std::shared_ptr<StatoAlbero> stato =
        std::make_shared<StatoAlbero>(orologio.orologio(), nullptr);
    SorgenteDiProva sorgente{stato};
    QList<quint32> chiuse;
    // Counts only for answers given at once; a deferred one gets its outcome from the test that
    // calls it.
    bool chiusuraRiesce = true;
    // The daemon answers later, when the test says so.
    bool risposteRinviate = false;
    // The answers still owed, oldest first; taking one out and calling it is the daemon's late
    // reply.
    QList<std::function<void(bool)>> inAttesa;
    quint64 serial = 0;
    quint32 ultimoId = 0;
};

TEST_F(AlberoBusTest, finestra_formaDelBannerLettaDalWatcher) {
    mostra("Messaggi", "Tizio", "Ciao");
    const auto f = finestre();
    ASSERT_EQ(f.size(), 1);
    EXPECT_TRUE(LetturaBanner::eBanner(f[0]));
    EXPECT_TRUE(LetturaBanner::candidata(f[0]));
    QStringList testi;
    LetturaBanner::raccogli(f[0], testi, 0);
    EXPECT_EQ(testi, (QStringList{"Tizio", "Ciao"}));
    // App, title and body joined by ", " in one description, from which nomeApp gets back to the
    // app with the help of the texts.
    const QStringList d = LetturaBanner::descrizioni(f[0]);
    EXPECT_EQ(d, QStringList{"Messaggi, Tizio, Ciao"});
    EXPECT_EQ(LetturaBanner::nomeApp(d, testi), "Messaggi");

    QStringList righe;
    // The subtree as text, two spaces deeper at each level: the window, its group, then one static
    // text for the title and one for the body. The action that closes sits on the group, not on
    // the window.
    LetturaBanner::descrivi(f[0], 0, righe);
    EXPECT_EQ(
        righe,
        (QStringList{
            "role=AXWindow subrole=AXNotificationCenterBanner title= desc= value= id= "
            "azioni=[AXRaise]",
            "  role=AXGroup subrole=AXNotificationCenterBanner title= desc=Messaggi, Tizio, Ciao "
            "value= id= azioni=[AXPress ; Close]",
            "    role=AXStaticText subrole= title= desc= value=Tizio id= azioni=[]",
            "    role=AXStaticText subrole= title= desc= value=Ciao id= azioni=[]",
        }));
    // The window cannot be moved, so hiding the banner is left to the close; this is why the
    // watcher's line below says false for the move and true for the close.
    EXPECT_EQ(f[0]->posizioneImpostabile(), false);
    EXPECT_FALSE(LetturaBanner::spostaFuoriSchermo(f[0]));
}

// An empty title gives no text element at all, not an empty one, and without an app there is no
// description: the only text left is the body.
TEST_F(AlberoBusTest, testiVuotiEAppIgnota_elementiAssenti) {
    mostra("", "", "Solo corpo");
    const auto f = finestre();
    ASSERT_EQ(f.size(), 1);
    QStringList testi;
    LetturaBanner::raccogli(f[0], testi, 0);
    EXPECT_EQ(testi, QStringList{"Solo corpo"});
    EXPECT_TRUE(LetturaBanner::descrizioni(f[0]).isEmpty());
}

TEST_F(AlberoBusTest, ordineEHash_piuRecenteInTestaHashStabile) {
    const quint32 primo = mostra("A", "Primo", "x");
    mostra("A", "Secondo", "x");
    auto f = finestre();
    ASSERT_EQ(f.size(), 2);
    // The newest is at 0, so the first notification is at 1. Its hash belongs to the notification
    // and not to the handle, and must be the same at each reading.
    const quint64 hashPrimo = f[1]->hash();
    EXPECT_NE(f[0]->hash(), hashPrimo);
    EXPECT_EQ(finestre()[1]->hash(), hashPrimo);  // two handles of one window

    // Replacing id 1 brings its window from place 1 back to place 0 with the new texts, under the
    // same hash.
    mostra("A", "Primo, aggiornato", "y", primo);
    f = finestre();
    EXPECT_EQ(f[0]->hash(), hashPrimo);
    QStringList testi;
    LetturaBanner::raccogli(f[0], testi, 0);
    EXPECT_EQ(testi, (QStringList{"Primo, aggiornato", "y"}));
}

TEST_F(AlberoBusTest, chiudi_chiudeLaNotificaELaFinestraSparisce) {
    const quint32 id = mostra("A", "Da chiudere", "x");
    const Elemento f = finestre()[0];
    // No closing signal is fed to the state here: the daemon's yes is by itself enough to take the
    // window away.
    EXPECT_TRUE(LetturaBanner::chiudi(f, 0));
    EXPECT_EQ(chiuse, QList<quint32>{id});
    EXPECT_TRUE(finestre().isEmpty());
    // The old handle answers nothing.
    EXPECT_FALSE(f->attributo(AX::Role));
    EXPECT_FALSE(f->nomiAzioni());
    EXPECT_FALSE(LetturaBanner::chiudi(f, 0));
}

TEST_F(AlberoBusTest, chiusuraRifiutata_falseEFinestraResta) {
    chiusuraRiesce = false;
    mostra("A", "Resta", "x");
    EXPECT_FALSE(LetturaBanner::chiudi(finestre()[0], 0));
    EXPECT_EQ(finestre().size(), 1);
}

TEST_F(AlberoBusTest, monitorMorto_nessunaApplicazioneEManiglieMute) {
    mostra("A", "T", "x");
    const Elemento app = sorgente.appCentroNotifiche();
    const Elemento f = finestre()[0];
    // The notification is still among the live ones; the handles fall silent because the monitor's
    // state counts at every question, not only when the root is made.
    stato->monitorVivo = false;
    EXPECT_EQ(sorgente.appCentroNotifiche(), nullptr);
    EXPECT_FALSE(app->attributo(AX::Windows));
    EXPECT_FALSE(f->attributo(AX::Subrole));
}

TEST_F(AlberoBusTest, dopoLaScadenza_finestraVia) {
    mostra("A", "T", "x");
    const Elemento f = finestre()[0];
    // Exactly the maximum age and no more: a notification that has reached it is already gone,
    // without any close.
    orologio.avanza(NotificheVive::durataMassima);
    EXPECT_TRUE(finestre().isEmpty());
    EXPECT_FALSE(f->attributo(AX::Role));
}

// The whole watcher cycle over the bus tree: the lines of one notification, and its banner closed.
TEST_F(AlberoBusTest, cicloDelWatcher_righeDiUnaNotificaEBannerChiuso) {
    QStringList righe;
    NotificheWatcher watcher(sorgente, orologio.orologio(), [&](const QString& r) { righe << r; });
    std::optional<NotificaLetta> letta;
    watcher.allaNotifica = [&](const NotificaLetta& n) { letta = n; };
    watcher.controlla();
    mostra("Messaggi", "Tizio", "Ciao");
    orologio.avanza(0.08);
    watcher.controlla();
    orologio.avanza(0.08);
    watcher.controlla();
    // The first line is from the poll before the notification. The next five are from the second
    // poll, which reads the banner and closes it at once, as the answer comes inside the call. The
    // last is from the third poll, which finds no window.
    EXPECT_EQ(righe, (QStringList{"finestre=0 candidate=0", "finestre=1 candidate=1",
                                  "NOTIFICA letta: [\"Tizio\", \"Ciao\"]",
                                  "descrizioni del banner: [\"Messaggi, Tizio, Ciao\"]",
                                  "app di origine (stimata): Messaggi",
                                  "banner spostato fuori schermo: false, chiuso: true",
                                  "finestre=0 candidate=0"}));
    ASSERT_TRUE(letta);
    EXPECT_EQ(letta->titolo, "Tizio");
    EXPECT_EQ(letta->testo, "Ciao");
    EXPECT_EQ(letta->app, "Messaggi");
}

}  // namespace
// The app's name holds the separator of the description, so cutting "Rossi, Bianchi & C., Fattura,
// Allegata" at the first ", " would give "Rossi"; the group therefore carries the name whole.
TEST_F(AlberoBusTest, gruppo_portaIlNomeEsattoDellApp) {
    mostra("Rossi, Bianchi & C.", "Fattura", "Allegata");
    const auto f = finestre();
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(LetturaBanner::appDellaSorgente(f[0]), "Rossi, Bianchi & C.");
    // Only the group carries it, and only when the app is known.
    EXPECT_FALSE(f[0]->attributo(AX::App));
    // The newer notification is now at 0; an unknown app is nullopt, not an empty name.
    mostra("", "Senza app", "x");
    EXPECT_EQ(LetturaBanner::appDellaSorgente(finestre()[0]), std::nullopt);
}

// A daemon that answers late: the poll goes on at once, and the hiding line comes with
// the answer, saying what happened.
TEST_F(AlberoBusTest, chiusuraInRitardo_rigaQuandoArrivaLaRisposta) {
    risposteRinviate = true;
    QStringList righe;
    NotificheWatcher watcher(sorgente, orologio.orologio(), [&](const QString& r) { righe << r; });
    mostra("Messaggi", "Tizio", "Ciao");
    watcher.controlla();
    ASSERT_EQ(inAttesa.size(), 1);
    EXPECT_FALSE(righe.last().startsWith("banner spostato"));
    orologio.avanza(0.08);
    watcher.controlla();
    EXPECT_EQ(righe.filter("banner spostato").size(), 0);
    inAttesa.takeFirst()(true);
    EXPECT_EQ(righe.last(), "banner spostato fuori schermo: false, chiuso: true");
    EXPECT_TRUE(finestre().isEmpty());

    mostra("Messaggi", "Caio", "Rifiutata");
    orologio.avanza(0.08);
    watcher.controlla();
    // Still one: had the poll made during the wait asked for a second close, two answers would be
    // left here.
    ASSERT_EQ(inAttesa.size(), 1);
    inAttesa.takeFirst()(false);
    EXPECT_EQ(righe.last(), "banner spostato fuori schermo: false, chiuso: false");
    EXPECT_EQ(finestre().size(), 1);
}

// The answer outlives the watcher that asked for it, since the fixture holds it in inAttesa. When
// called, it must notice that the watcher is gone and write nothing; righe lives outside the block
// so that a stray line would be counted.
TEST_F(AlberoBusTest, rispostaDopoIlWatcher_nessunaRiga) {
    risposteRinviate = true;
    QStringList righe;
    {
        NotificheWatcher watcher(sorgente, orologio.orologio(),
                                 [&](const QString& r) { righe << r; });
        mostra("Messaggi", "Tizio", "Ciao");
        watcher.controlla();
    }
    const qsizetype prima = righe.size();
    ASSERT_EQ(inAttesa.size(), 1);
    inAttesa.takeFirst()(true);
    EXPECT_EQ(righe.size(), prima);
}

// Names the estimate from the description gets wrong: one equal to the title, one with ", ".
struct CasoApp {
    const char* nome;
    const char* app;
    const char* titolo;
    const char* corpo;
};

// WithParamInterface adds only the parameter: AlberoBusTest is already a ::testing::Test, and
// TestWithParam would bring in a second one.
class AppEsattaTest : public AlberoBusTest, public ::testing::WithParamInterface<CasoApp> {};

TEST_P(AppEsattaTest, watcher_riportaLAppComeLaNominaLaSorgente) {
    const CasoApp c = GetParam();
    QStringList righe;
    NotificheWatcher watcher(sorgente, orologio.orologio(), [&](const QString& r) { righe << r; });
    std::optional<NotificaLetta> letta;
    watcher.allaNotifica = [&](const NotificaLetta& n) { letta = n; };
    // With hiding off, the test is about the reading alone.
    watcher.nascondiBannerOriginale = false;
    mostra(c.app, c.titolo, c.corpo);
    watcher.controlla();
    ASSERT_TRUE(letta);
    EXPECT_EQ(letta->app, QString::fromUtf8(c.app));
    EXPECT_TRUE(righe.contains(QStringLiteral("app di origine (stimata): ") + c.app))
        << righe.join('\n').toStdString();
}

// The last row is the plain case, which the estimate from the description gets right as well.
INSTANTIATE_TEST_SUITE_P(
    Nomi, AppEsattaTest,
    ::testing::Values(CasoApp{"comeIlTitolo", "Posta", "Posta", "Nuovo messaggio"},
                      CasoApp{"conVirgola", "Rossi, Bianchi & C.", "Fattura", "Allegata"},
                      CasoApp{"semplice", "Messaggi", "Tizio", "Ciao"}),
    ciarlino::test::NomeDelCaso{});

}  // namespace ciarlino
