// The watcher cycle driven by a test clock: each new banner reported once, the
// one-second memory of signatures, the count line, trust and hiding.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "comune/pianificatore.h"
#include "intake/albero_in_memoria.h"
#include "intake/lettura_banner.h"
#include "intake/notifiche_watcher.h"
#include "supporto/supporto.h"

using namespace ciarlino;

namespace {

std::shared_ptr<NodoInMemoria> banner(QStringList testi, quint64 hash) {
    auto f = NodoInMemoria::crea();
    f->conTesto(AX::Role, QStringLiteral("AXWindow"))
        .conTesto(AX::Subrole, QStringLiteral("AXNotificationCenterBanner"))
        .conHash(hash);
    auto gruppo = NodoInMemoria::crea();
    gruppo
        ->conTesto(AX::Description, QStringLiteral("Messaggi, ") + testi.join(QStringLiteral(", ")))
        .conAzioni({QStringLiteral("AXPress"), QStringLiteral("Close")});
    for (const QString& t : testi) {
        auto s = NodoInMemoria::crea();
        s->conTesto(AX::Role, AX::StaticText).conTesto(AX::Value, t);
        gruppo->conFiglio(s);
    }
    f->conFiglio(gruppo);
    return f;
}

std::shared_ptr<NodoInMemoria> widget(quint64 hash) {
    auto f = NodoInMemoria::crea();
    f->conHash(hash);
    auto w = NodoInMemoria::crea();
    w->conTesto(AX::Identifier, QStringLiteral("widget-local-calendario"));
    f->conFiglio(w);
    return f;
}

// A source that only counts the polls that ask it for trust (it never gives it).
struct ContaPoll final : Accessibilita {
    int polls = 0;
    bool fidato(bool) override {
        ++polls;
        return false;
    }
    Elemento appCentroNotifiche() override { return nullptr; }
};

class Watcher : public ::testing::Test {
protected:
    test::OrologioFinto orologio;
    AlberoInMemoria albero;
    QStringList righe;
    QList<NotificaLetta> notifiche;
    NotificheWatcher watcher{albero, orologio.orologio(), [this](const QString& r) { righe << r; }};

    void SetUp() override {
        watcher.allaNotifica = [this](const NotificaLetta& n) { notifiche << n; };
        watcher.nascondiBannerOriginale = false;
    }
    void mostra(QList<Elemento> finestre) { albero.finestre = std::move(finestre); }
    // Polls every 0.08 s for the given time.
    void scorri(double secondi) {
        for (int i = 0; i < qRound(secondi / 0.08); ++i) {
            orologio.avanza(0.08);
            watcher.controlla();
        }
    }
    QStringList titoli() const {
        QStringList t;
        for (const auto& n : notifiche) t << n.testo;
        return t;
    }
};

}  // namespace

TEST_F(Watcher, bannerVisibleFiveSeconds_reportedOnce) {
    mostra({banner({"Tizio", "Ciao"}, 1)});
    scorri(5.0);
    ASSERT_EQ(notifiche.size(), 1);
    EXPECT_EQ(notifiche[0], (NotificaLetta{"Tizio", "Ciao", QStringLiteral("Messaggi")}));
    EXPECT_EQ(righe, (QStringList{"finestre=1 candidate=1", R"(NOTIFICA letta: ["Tizio", "Ciao"])",
                                  R"(descrizioni del banner: ["Messaggi, Tizio, Ciao"])",
                                  "app di origine (stimata): Messaggi"}));
}

TEST_F(Watcher, reappearingBanner_reportedAgainOnlyAfterASecondAway) {
    struct Caso {
        double assenza;
        int volte;
    } casi[] = {{0.48, 1}, {0.96, 1}, {1.04, 2}, {1.52, 2}};
    for (const Caso& c : casi) {
        notifiche.clear();
        orologio.avanza(10);
        watcher.controlla();  // a poll far from the previous case empties the memory
        mostra({banner({"Tizio", "Ciao"}, 1)});
        scorri(0.4);
        mostra({});
        scorri(c.assenza);
        mostra({banner({"Tizio", "Ciao"}, 2)});
        scorri(0.4);
        EXPECT_EQ(notifiche.size(), c.volte) << c.assenza;
        mostra({});
    }
}

TEST_F(Watcher, changedTexts_reportedAgainWithNewTexts) {
    mostra({banner({"Tizio", "Ciao"}, 1)});
    scorri(0.4);
    mostra({banner({"Tizio", "Ciao", "Come stai?"}, 1)});
    scorri(0.4);
    EXPECT_EQ(titoli(), (QStringList{"Ciao", "Ciao\nCome stai?"}));
}

TEST_F(Watcher, twoNewBannersInOnePoll_onlyFirstEverReported) {
    mostra({banner({"Primo", "a"}, 1), banner({"Secondo", "b"}, 2)});
    scorri(3.0);
    EXPECT_EQ(titoli(), QStringList{"a"});
    // The second still counts as seen: once the first leaves it is not reported either.
    mostra({banner({"Secondo", "b"}, 2)});
    scorri(3.0);
    EXPECT_EQ(titoli(), QStringList{"a"});
}

TEST_F(Watcher, identicalTextsInTwoWindows_reportedOnce) {
    mostra({banner({"Tizio", "Ciao"}, 1), banner({"Tizio", "Ciao"}, 2)});
    scorri(0.8);
    EXPECT_EQ(notifiche.size(), 1);
}

TEST_F(Watcher, bannerAlreadyOnScreenAtStart_reportedByFirstPoll) {
    mostra({banner({"Tizio", "Ciao"}, 1)});
    watcher.controlla();
    EXPECT_EQ(notifiche.size(), 1);
}

TEST_F(Watcher, hidingDecision) {
    struct Caso {
        std::optional<bool> deveNascondere;
        bool flag;
        bool nasconde;
    } casi[] = {
        {std::nullopt, false, false},
        {std::nullopt, true, true},
        {false, true, false},  // the callback wins over the flag
        {true, false, true},
    };
    quint64 hash = 1;
    for (const Caso& c : casi) {
        righe.clear();
        watcher.nascondiBannerOriginale = c.flag;
        watcher.deveNascondere = nullptr;
        if (c.deveNascondere) watcher.deveNascondere = [v = *c.deveNascondere] { return v; };
        auto b = banner({"Tizio", QString::number(hash)}, hash);
        b->conPosizioneImpostabile(true);
        mostra({b});
        scorri(0.08);
        const bool scritta = righe.contains("banner spostato fuori schermo: true, chiuso: true");
        EXPECT_EQ(scritta, c.nasconde);
        EXPECT_EQ(b->posizione().has_value(), c.nasconde);
        ++hash;
    }
}

TEST_F(Watcher, hidingLineReportsEachMeans_andNotificationComesFirst) {
    watcher.nascondiBannerOriginale = true;
    auto b = banner({"Tizio", "Ciao"}, 1);  // position not settable; "Close" on the group
    QStringList ordine;
    watcher.allaNotifica = [&](const NotificaLetta&) {
        ordine << "allaNotifica";
        EXPECT_TRUE(b->azioniTentate().isEmpty());
    };
    watcher.deveNascondere = [&] {
        ordine << "deveNascondere";
        return true;
    };
    mostra({b});
    scorri(0.08);
    EXPECT_EQ(ordine, (QStringList{"allaNotifica", "deveNascondere"}));
    EXPECT_EQ(righe.last(), "banner spostato fuori schermo: false, chiuso: true");
}

TEST_F(Watcher, withoutCallback_reportLinesAndHidingStillHappen) {
    watcher.allaNotifica = nullptr;
    watcher.nascondiBannerOriginale = true;
    mostra({banner({"Tizio", "Ciao"}, 1)});
    scorri(0.08);
    EXPECT_EQ(righe.size(), 5);
    EXPECT_EQ(righe.last(), "banner spostato fuori schermo: false, chiuso: true");
}

TEST_F(Watcher, trustWithdrawn_pollsDoNothingUntilGrantedAgain) {
    mostra({banner({"Tizio", "Ciao"}, 1)});
    scorri(0.08);
    const QStringList prima = righe;
    albero.fidatoValore = false;
    mostra({banner({"Caio", "Nuovo"}, 2)});
    scorri(2.0);
    EXPECT_EQ(righe, prima);
    EXPECT_EQ(notifiche.size(), 1);
    albero.fidatoValore = true;
    scorri(0.08);
    EXPECT_EQ(titoli(), (QStringList{"Ciao", "Nuovo"}));
    EXPECT_EQ(albero.richiesteFiducia, 0);  // the cycle never asks
}

TEST_F(Watcher, noProcessOrNoTrust_signaturesNotAged) {
    mostra({banner({"Tizio", "Ciao"}, 1)});
    scorri(0.08);
    albero.processo = false;
    scorri(3.0);
    albero.processo = true;
    // The signature was last seen 3 s ago, but ageing happens only at a poll that
    // gets past the process check, which sees the banner again first.
    scorri(0.08);
    EXPECT_EQ(notifiche.size(), 1);
}

TEST_F(Watcher, countLine_atFirstPollThenOnlyOnChange) {
    mostra({widget(7), banner({"Tizio", "Ciao"}, 1)});
    scorri(0.4);
    mostra({widget(7)});
    scorri(0.4);
    albero.finestre = std::nullopt;  // unreadable list: no windows
    scorri(0.4);
    QStringList conteggi;
    for (const QString& r : righe)
        if (r.startsWith("finestre=")) conteggi << r;
    EXPECT_EQ(conteggi, (QStringList{"finestre=2 candidate=1", "finestre=1 candidate=0",
                                     "finestre=0 candidate=0"}));
}

TEST_F(Watcher, candidateWithoutTexts_countedButNotReported) {
    auto vuoto = NodoInMemoria::crea();
    vuoto->conTesto(AX::Subrole, QStringLiteral("AXNotificationCenterBanner")).conHash(3);
    mostra({vuoto});
    scorri(0.4);
    EXPECT_EQ(righe, QStringList{"finestre=1 candidate=1"});
    EXPECT_TRUE(notifiche.isEmpty());
}

TEST_F(Watcher, knownWidgetWindowSkippedByHash_untilItLeavesTheList) {
    auto w = widget(7);
    mostra({w});
    scorri(0.08);
    // Same hash, now readable as a banner: still skipped while it stays listed.
    auto travestito = banner({"Tizio", "Ciao"}, 7);
    mostra({travestito});
    scorri(0.4);
    EXPECT_TRUE(notifiche.isEmpty());
    EXPECT_EQ(righe.last(), "finestre=1 candidate=0");
    mostra({});
    scorri(0.08);
    mostra({travestito});
    scorri(0.08);
    EXPECT_EQ(notifiche.size(), 1);
}

TEST_F(Watcher, callbackThatPollsAgain_doesNotNest) {
    int chiamate = 0;
    watcher.allaNotifica = [&](const NotificaLetta&) {
        ++chiamate;
        watcher.controlla();
    };
    mostra({banner({"Tizio", "Ciao"}, 1), banner({"Caio", "Altro"}, 2)});
    scorri(0.08);
    EXPECT_EQ(chiamate, 1);
}

TEST_F(Watcher, appNamedBySource_reportedExactlyBeforeTheEstimate) {
    // The estimate alone would be "Messaggi"; the source's own name wins, even one equal to
    // the title or holding ", ".
    quint64 hash = 0;
    for (const QString& app : {QStringLiteral("Posta"), QStringLiteral("Rossi, Bianchi & C.")}) {
        auto b = banner({"Posta", "Nuovo messaggio"}, ++hash);
        std::static_pointer_cast<NodoInMemoria>(LetturaBanner::elementiDi(b, AX::Children)[0])
            ->conTesto(AX::App, app);
        notifiche.clear();
        righe.clear();
        mostra({b});
        scorri(0.08);
        ASSERT_EQ(notifiche.size(), 1);
        EXPECT_EQ(notifiche[0].app, app);
        EXPECT_TRUE(righe.contains(QStringLiteral("app di origine (stimata): ") + app));
        mostra({});
        scorri(1.2);
    }
}

TEST_F(Watcher, criticalBanner_playedButLeftWhereItIs) {
    watcher.nascondiBannerOriginale = true;
    auto b = banner({"Batteria", "Quasi scarica"}, 1);
    auto gruppo =
        std::static_pointer_cast<NodoInMemoria>(LetturaBanner::elementiDi(b, AX::Children)[0]);
    gruppo->conTesto(AX::Urgenza, urgenzaCritica);
    mostra({b});
    scorri(0.08);
    ASSERT_EQ(notifiche.size(), 1);
    EXPECT_EQ(righe.last(), "banner lasciato: notifica urgente");
    EXPECT_TRUE(gruppo->azioniTentate().isEmpty());
    EXPECT_FALSE(b->posizione().has_value());
}

// Every new banner is told of, the one reported once its close was answered, the others at
// once and untouched.
TEST_F(Watcher, bannerVisti_ancheQuelliNonRiportati) {
    QList<NotificheWatcher::BannerVisto> visti;
    watcher.alBannerVisto = [&visti](const NotificheWatcher::BannerVisto& b) { visti << b; };
    watcher.nascondiBannerOriginale = true;
    mostra({banner({"Tizio", "Ciao"}, 1), banner({"Caio", "Salve"}, 2)});
    scorri(0.08);
    ASSERT_EQ(visti.size(), 2);
    EXPECT_EQ(visti[0].titolo, "Caio");
    EXPECT_FALSE(visti[0].riportato);
    EXPECT_FALSE(visti[0].chiuso);
    EXPECT_EQ(visti[1].titolo, "Tizio");
    EXPECT_TRUE(visti[1].riportato);
    EXPECT_TRUE(visti[1].chiuso);
    // Not again while they stay.
    scorri(0.5);
    EXPECT_EQ(visti.size(), 2);
}

TEST_F(Watcher, noAppFromSource_estimateFromDescription) {
    mostra({banner({"Tizio", "Ciao"}, 1)});
    scorri(0.08);
    ASSERT_EQ(notifiche.size(), 1);
    EXPECT_EQ(notifiche[0].app, "Messaggi");
}

TEST(WatcherTimer, avvia_pollsFromTheEventLoop) {
    ContaPoll conta;
    NotificheWatcher w(conta);
    w.avvia();
    w.avvia();  // restarting replaces the timer
    QElapsedTimer limite;
    limite.start();
    while (conta.polls < 2 && limite.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_GE(conta.polls, 2);
}

namespace {

// A source that tells of its changes, as the bus source does.
struct SorgenteConCambi final : Accessibilita {
    AlberoInMemoria albero;
    std::function<void()> alCambio;
    int richieste = 0;  // polls that got as far as asking for trust
    bool fidato(bool chiedi) override {
        ++richieste;
        return albero.fidato(chiedi);
    }
    Elemento appCentroNotifiche() override { return albero.appCentroNotifiche(); }
    bool osservaCambi(std::function<void()> f) override {
        alCambio = std::move(f);
        return true;
    }
    void cambia() {
        if (alCambio) alCambio();
    }
};

}  // namespace

TEST(WatcherGuidato, cambio_pollSubitoETimerSoloFincheServe) {
    // The polls' clock is moved by hand; the scheduler's time stands still, so what it runs
    // is the poll at once after a change, and the 0.08 s polls run only when the test polls.
    test::OrologioFinto orologio;
    PianificatoreVirtuale tempo;
    const auto finche = [&](const std::function<bool()>& condizione) {
        tempo.avanzaFinoA(tempo.adesso());
        return condizione();
    };
    SorgenteConCambi sorgente;
    QStringList righe;
    QList<NotificaLetta> notifiche;
    NotificheWatcher w(sorgente, orologio.orologio(), [&](const QString& r) { righe << r; },
                       &tempo);
    w.allaNotifica = [&](const NotificaLetta& n) { notifiche << n; };
    w.nascondiBannerOriginale = false;

    // Nothing on screen: one poll at start, then no timer.
    w.avvia();
    ASSERT_TRUE(finche([&] { return sorgente.richieste == 1; }));
    EXPECT_FALSE(w.inAscolto());
    EXPECT_EQ(righe, QStringList{"finestre=0 candidate=0"});

    // A banner: read at once, and the timer runs while it is there.
    sorgente.albero.finestre = QList<Elemento>{banner({"Tizio", "Ciao"}, 1)};
    sorgente.cambia();
    sorgente.cambia();  // changes that come together run one poll
    ASSERT_TRUE(finche([&] { return notifiche.size() == 1; }));
    EXPECT_EQ(sorgente.richieste, 2);
    EXPECT_TRUE(w.inAscolto());

    // Gone: the timer runs on while its signature is remembered, one second.
    orologio.avanza(0.08);
    sorgente.albero.finestre = QList<Elemento>();
    sorgente.cambia();
    ASSERT_TRUE(finche([&] { return sorgente.richieste >= 3; }));
    EXPECT_TRUE(w.inAscolto());
    orologio.avanza(0.5);
    w.controlla();
    EXPECT_TRUE(w.inAscolto());
    // The same banner back within the second is not reported again.
    sorgente.albero.finestre = QList<Elemento>{banner({"Tizio", "Ciao"}, 2)};
    w.controlla();
    sorgente.albero.finestre = QList<Elemento>();
    orologio.avanza(1.0);
    w.controlla();
    EXPECT_EQ(notifiche.size(), 1);
    EXPECT_FALSE(w.inAscolto());

    // Not trusted: polled until trusted again.
    sorgente.albero.fidatoValore = false;
    sorgente.cambia();
    ASSERT_TRUE(finche([&] { return w.inAscolto(); }));
    sorgente.albero.fidatoValore = true;
    w.controlla();
    EXPECT_FALSE(w.inAscolto());
    EXPECT_EQ(righe.filter("NOTIFICA letta").size(), 1);
}

TEST(WatcherGuidato, sorgenteSenzaCambi_pollOgni80ms) {
    ContaPoll conta;
    PianificatoreVirtuale tempo;
    NotificheWatcher w(conta, tempo.orologio(), {}, &tempo);
    w.avvia();
    EXPECT_TRUE(w.inAscolto());
    tempo.avanzaFinoA(0.079);
    EXPECT_EQ(conta.polls, 0);
    tempo.avanzaFinoA(0.4);
    EXPECT_EQ(conta.polls, 5);
    EXPECT_TRUE(w.inAscolto());
}

TEST(WatcherGuidato, watcherDistrutto_laSorgenteNonLoChiamaPiu) {
    SorgenteConCambi sorgente;
    {
        NotificheWatcher w(sorgente);
        w.avvia();
        EXPECT_TRUE(sorgente.alCambio);
    }
    EXPECT_FALSE(sorgente.alCambio);
}
