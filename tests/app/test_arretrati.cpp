// Notifications cut short by a burst: kept, then played in their own scene or in one catch-up
// scene after the newest one, in virtual time.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/app_delegate.h"
#include "app/arretrati.h"
#include "app/overlay.h"
#include "app/servizi_desktop_in_memoria.h"
#include "intake/albero_in_memoria.h"
#include "presentation/fumetto.h"
#include "presentation/motore_simulato.h"
#include "comune/pianificatore.h"
#include "settings/archivio_impostazioni.h"
#include "settings/impostazioni.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

namespace I = Impostazioni;

// Checks how notifications interrupted by newer ones are kept and shown again, at three levels:
// the texts a catch-up scene gets from a batch, the limits of the store, and the whole shell. The
// helpers list notifications oldest first, while the expected texts list the newest first. The
// shell tests hand notifications straight to the delegate, then step a virtual scheduler until the
// scene on screen changes, so no real time is waited for. The settings storage is global: the
// fixture installs one in memory before the delegate exists and removes it after the delegate is
// gone.
NotificaLetta notifica(const char* titolo, std::optional<QString> app = QStringLiteral("Chat")) {
    return {QString::fromUtf8(titolo), QStringLiteral("testo"), std::move(app)};
}

// The last element is the newest and gives the first line of the catch-up text. `contate` stands
// for notifications known only by number, with no text kept; they still add to the total in the
// title.
Arretrati::Raccolta raccolta(std::initializer_list<NotificaLetta> piuVecchiePrima,
                             int contate = 0) {
    return {QList<NotificaLetta>(piuVecchiePrima), contate};
}

struct CasoRiepilogo {
    const char* nome;
    Arretrati::Raccolta raccolta;
    int righe;
    TestiRiepilogo atteso;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure
// instead of dumping the struct's bytes.
void PrintTo(const CasoRiepilogo& c, std::ostream* os) { *os << c.nome; }

class Riepilogo : public ::testing::TestWithParam<CasoRiepilogo> {};

TEST_P(Riepilogo, raccolta_testiDellaScena) {
    const TestiRiepilogo t = testiRiepilogo(GetParam().raccolta, GetParam().righe);
    EXPECT_EQ(t.titolo, GetParam().atteso.titolo);
    EXPECT_EQ(t.testo, GetParam().atteso.testo);
    EXPECT_EQ(t.parlato, GetParam().atteso.parlato);
}

// The closing "e altre" line uses up one of the allowed lines: 6 notifications in 4 lines give 3
// titles and "e altre 3", while 3 in 3 lines are all listed. With 2 kept and 5 only counted the
// total is 7, and the 5 go into that last line. The spoken text names each app once, newest first,
// and leaves the titles out.
INSTANTIATE_TEST_SUITE_P(
    Casi, Riepilogo,
    ::testing::Values(
        CasoRiepilogo{"dueRecentiPrima",
                      raccolta({notifica("Ciao", QStringLiteral("Posta")), notifica("Salve")}), 5,
                      {"2 notifiche", "Chat — Salve\nPosta — Ciao", "2 notifiche. Chat, Posta"}},
        CasoRiepilogo{"appSconosciuta_soloIlTitolo",
                      raccolta({notifica("Uno", std::nullopt), notifica("Due", std::nullopt)}), 5,
                      {"2 notifiche", "Due\nUno", "2 notifiche."}},
        CasoRiepilogo{"appRipetuta_dettaUnaVolta",
                      raccolta({notifica("a"), notifica("b", QStringLiteral("Posta")),
                                notifica("c")}),
                      5, {"3 notifiche", "Chat — c\nPosta — b\nChat — a", "3 notifiche. Chat, Posta"}},
        CasoRiepilogo{"troppe_eAltre",
                      raccolta({notifica("1"), notifica("2"), notifica("3"), notifica("4"),
                                notifica("5"), notifica("6")}),
                      4, {"6 notifiche", "Chat — 6\nChat — 5\nChat — 4\ne altre 3", "6 notifiche. Chat"}},
        CasoRiepilogo{"tanteQuanteLeRighe_tutteElencate",
                      raccolta({notifica("1"), notifica("2"), notifica("3")}), 3,
                      {"3 notifiche", "Chat — 3\nChat — 2\nChat — 1", "3 notifiche. Chat"}},
        CasoRiepilogo{"contateSoltanto_nelleAltre", raccolta({notifica("1"), notifica("2")}, 5), 3,
                      {"7 notifiche", "Chat — 2\nChat — 1\ne altre 5", "7 notifiche. Chat"}},
        CasoRiepilogo{"titoloSuDueRighe_unaRigaSola",
                      raccolta({notifica("a\nb"), notifica("c")}), 5,
                      {"2 notifiche", "Chat — c\nChat — a b", "2 notifiche. Chat"}}),
    ciarlino::test::NomeDelCaso{});

// In the bubble each notification takes one line, however long its title.
TEST(Riepilogo, rigaLunga_unaRigaDelFumetto) {
    Arretrati::Raccolta r{{notifica("Fattura di dicembre, con un titolo molto lungo che non sta "
                                     "su una riga sola del fumetto"),
                           notifica("Ciao")},
                          0};
    // The shortening rule is passed in from the bubble itself, so two notifications must come out
    // as two lines even when one title would wrap.
    const TestiRiepilogo t = testiRiepilogo(r, 5, &Fumetto::suUnaRiga);
    const Fumetto f(t.titolo, t.testo);
    EXPECT_EQ(f.righeTesto(), 2);
    // The long title is the older of the two, so it is on the second line (section 1). U+2026 is
    // the ellipsis that marks the cut.
    EXPECT_TRUE(t.testo.section(QLatin1Char('\n'), 1, 1).endsWith(QChar(0x2026)));
    // Setting the variable to a file path saves the drawn bubble to be looked at; the test's
    // result does not depend on it.
    if (qEnvironmentVariableIsSet("CIARLINO_SALVA_FUMETTO"))
        f.immagine(2).save(qEnvironmentVariable("CIARLINO_SALVA_FUMETTO"));
}

// Taking hands over the whole batch and leaves the store empty, so nothing can be shown twice.
// Single and grouped additions both go to the end, which keeps the oldest first.
TEST(Arretrati, prendi_tutteEVuoto) {
    Arretrati a;
    EXPECT_TRUE(a.vuoto());
    a.aggiungi(notifica("1"));
    a.aggiungiTutte({notifica("2"), notifica("3")});
    EXPECT_EQ(a.quante(), 3);
    const Arretrati::Raccolta r = a.prendi();
    ASSERT_EQ(r.notifiche.size(), 3);
    EXPECT_EQ(r.notifiche.at(0).titolo, "1");
    EXPECT_EQ(r.notifiche.at(2).titolo, "3");
    EXPECT_TRUE(a.vuoto());
}

// Past the maximum a notification raises a counter and its text is not kept, which bounds memory
// in a flood. quante() adds both parts: massimo kept and 7 counted make massimo + 7.
TEST(Arretrati, inondazione_tenuteFinoAlMassimoPoiContate) {
    Arretrati a;
    const QString lungo(100000, QLatin1Char('x'));
    for (int i = 0; i < Arretrati::massimo + 7; ++i) a.aggiungi({lungo, lungo, std::nullopt});
    EXPECT_EQ(a.quante(), Arretrati::massimo + 7);
    const Arretrati::Raccolta r = a.prendi();
    EXPECT_EQ(r.notifiche.size(), Arretrati::massimo);
    EXPECT_EQ(r.contateSoltanto, 7);
    // Cut, with an ellipsis: far more than a bubble shows, far less than was sent.
    EXPECT_EQ(r.notifiche.first().titolo.size(), Arretrati::titoloMassimo + 1);
    EXPECT_EQ(r.notifiche.first().testo.size(), Arretrati::testoMassimo + 1);
}

TEST(Arretrati, tagliataMaiInUnaCoppiaSurrogata) {
    Arretrati a;
    // QString counts UTF-16 units and each of these emoji takes two. After titoloMassimo - 1
    // letters the first emoji sits across the limit, so a plain cut there would keep only its
    // first half.
    QString t(Arretrati::titoloMassimo - 1, QLatin1Char('a'));
    t += QStringLiteral("🦖🦖");
    a.aggiungi({t, {}, std::nullopt});
    const QString tenuto = a.prendi().notifiche.first().titolo;
    // The last unit is the ellipsis, so the one before it is the last unit kept from the title.
    EXPECT_FALSE(tenuto.at(tenuto.size() - 2).isHighSurrogate());
    EXPECT_TRUE(tenuto.endsWith(QChar(0x2026)));
}

// The shell with virtual time and a voice that speaks each text for 1.5 s.
class Raffica : public ::testing::Test {
protected:
    void SetUp() override {
        I::usaArchivio(std::make_unique<ArchivioInMemoria>());
        I::impostaBooleano(I::chiave3D, false);
        auto m = std::make_unique<MotoreSimulato>(tempo.orologio(), 1.5);
        // The delegate takes ownership of the engine; this plain pointer is for inspection and is
        // valid only until the delegate is reset.
        motore = m.get();
        delegate = std::make_unique<AppDelegate>(std::make_unique<AlberoInMemoria>(), std::move(m),
                                                 std::make_unique<ServiziDesktopInMemoria>());
        // Given before avvia(), so that whatever the shell schedules from its start on runs on the
        // test's clock.
        delegate->usaTempo(&tempo, tempo.orologio());
        delegate->avvia();
    }
    void TearDown() override {
        delegate.reset();
        I::usaArchivio(nullptr);
    }

    // Null when no overlay is up. titolo() and testo() then return an empty string, so comparing
    // with "" means that nothing is on screen.
    DinoScene* scena() const {
        return delegate->finestra() ? &delegate->finestra()->scena() : nullptr;
    }
    QString titolo() const { return scena() ? scena()->fumetto().titolo() : QString(); }
    QString testo() const { return scena() ? scena()->fumetto().testo() : QString(); }

    // Runs the scene on screen until `fatto` holds for it; false if it never does.
    bool finoA(const std::function<bool(const DinoScene&)>& fatto) {
        // The condition is tested before each step, so one that already holds moves no time. The
        // cap stops a scene that keeps scheduling steps for ever.
        for (int i = 0; i < 100000; ++i) {
            if (scena() && fatto(*scena())) return true;
            if (!tempo.eseguiProssimo()) return false;
        }
        return false;
    }
    // Runs until the scene showing now has gone, and returns the title of what follows.
    QString dopoLaScena() {
        // The address only identifies the old scene and is not dereferenced once that scene may be
        // gone. If nothing follows, scena() becomes null and the title returned is empty.
        const DinoScene* ora = scena();
        for (int i = 0; i < 100000 && scena() == ora; ++i)
            if (!tempo.eseguiProssimo()) break;
        return titolo();
    }

    // Declared before the delegate, which holds a pointer to it: members are destroyed in reverse
    // order.
    PianificatoreVirtuale tempo{1000.0};
    MotoreSimulato* motore = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(Raffica, dieciInRaffica_ultimaSubitoPoiRiepilogoDelleAltre) {
    for (int i = 1; i <= 10; ++i) {
        delegate->allaNotifica(notifica(std::to_string(i).c_str()));
        // Ten arrivals take 0.4 s in all, too little for a scene to be read, so each one replaced
        // is kept.
        tempo.avanzaFinoA(tempo.adesso() + 0.04);
    }
    EXPECT_EQ(titolo(), "10");
    EXPECT_EQ(delegate->arretrati().quante(), 9);

    EXPECT_EQ(dopoLaScena(), "9 notifiche");
    // Four titles and a closing line for the other 5 account for all 9.
    EXPECT_EQ(testo(), "Chat — 9\nChat — 8\nChat — 7\nChat — 6\ne altre 5");
    EXPECT_TRUE(delegate->arretrati().vuoto());
    // Played to its end, nothing follows.
    EXPECT_EQ(dopoLaScena(), "");
}

// One held notification is not summed up: it gets back its own title and text.
TEST_F(Raffica, unaSolaTenuta_suaScenaDopoLUltima) {
    delegate->allaNotifica(notifica("prima"));
    delegate->allaNotifica(notifica("seconda"));
    EXPECT_EQ(dopoLaScena(), "prima");
    EXPECT_EQ(testo(), "testo");
    EXPECT_EQ(dopoLaScena(), "");
}

// What decides is letta() at the moment of replacement: a notification already read is dropped,
// not kept.
TEST_F(Raffica, letta_nonTenuta) {
    delegate->allaNotifica(notifica("prima"));
    ASSERT_TRUE(finoA([](const DinoScene& s) { return s.letta(); }));
    delegate->allaNotifica(notifica("seconda"));
    EXPECT_TRUE(delegate->arretrati().vuoto());
    EXPECT_EQ(dopoLaScena(), "");
}

TEST_F(Raffica, fumettoNonAncoraLetto_tenuta) {
    delegate->allaNotifica(notifica("prima"));
    // Bubble up, reading time not over.
    ASSERT_TRUE(finoA([](const DinoScene& s) { return s.fumettoVisibile(); }));
    delegate->allaNotifica(notifica("seconda"));
    EXPECT_EQ(delegate->arretrati().quante(), 1);
}

// b replaces a and c replaces b, so a and b are held while c plays to its end. When d interrupts
// the catch-up scene, that scene gives its contents back to the store, not itself as a third
// notification.
TEST_F(Raffica, riepilogoSostituito_ritornaTraLeTenute) {
    delegate->allaNotifica(notifica("a"));
    delegate->allaNotifica(notifica("b"));
    delegate->allaNotifica(notifica("c"));
    ASSERT_EQ(dopoLaScena(), "2 notifiche");
    delegate->allaNotifica(notifica("d"));
    EXPECT_EQ(delegate->arretrati().quante(), 2);
    // c was read in full before: only the two the catch-up scene listed come back.
    EXPECT_EQ(dopoLaScena(), "2 notifiche");
    EXPECT_EQ(testo(), "Chat — b\nChat — a");
}

// The test animation carries no notification, so there is nothing to bring back.
TEST_F(Raffica, provaAnimazioneSostituita_nonTenuta) {
    delegate->provaAnimazione();
    delegate->allaNotifica(notifica("vera"));
    EXPECT_TRUE(delegate->arretrati().vuoto());
}

TEST_F(Raffica, aVoce_riepilogoDiceQuanteEDaQualiApp) {
    I::impostaBooleano(I::chiaveLeggi, true);
    delegate->allaNotifica(notifica("a", QStringLiteral("Posta")));
    delegate->allaNotifica(notifica("b"));
    delegate->allaNotifica(notifica("c"));
    ASSERT_EQ(dopoLaScena(), "2 notifiche");
    ASSERT_TRUE(finoA([](const DinoScene& s) { return s.fumettoVisibile(); }));
    // The last call to the voice is the catch-up text: Chat comes before Posta because b arrived
    // after a.
    EXPECT_EQ(motore->chiamate().back().cosa, "2 notifiche. Chat, Posta");
}

}  // namespace
}  // namespace ciarlino
