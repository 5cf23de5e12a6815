/*
 * Follows decoded bus events to keep the list of live notifications, and checks that NotificheVive
 * adds, updates and drops them at the right moment. A call opens a window at once, and the
 * daemon's reply, matched by caller and serial, only gives it the id. Closings, errors, a daemon
 * leaving the bus, the passing of time and a fixed capacity take windows away. The fixture plays
 * both client and daemon on a fake clock: tests apply events in bus order, move the clock and read
 * the list back, newest first.
 */
#include <gtest/gtest.h>

#include "intake/bus/notifiche_vive.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

// A well-known name, which one connection at a time can own. Texts such as ":1.3" are the unique
// names of the connections themselves.
const QString fd = QStringLiteral("org.freedesktop.Notifications");

// A bus in miniature: builds the events of one client talking to one daemon.
class NotificheViveTest : public ::testing::Test {
protected:
    // The clock and the table of desktop entries are declared before vive because its initializer
    // uses them: members are built in this order and destroyed in reverse.
    test::OrologioFinto orologio;
    QHash<QString, QString> vociDesktop{{"org.example.Posta", "Posta"}};
    NotificheVive vive{orologio.orologio(), [this](const QString& v) -> std::optional<QString> {
                           if (vociDesktop.contains(v)) return vociDesktop.value(v);
                           return std::nullopt;
                       }};
    // Starts high enough to keep the serials that notify makes, from 101 on, apart from the 50 and
    // 51 written by hand in one test.
    quint64 serial = 100;

    // Returns the serial of the call, which risposta needs to answer it. So risposta(notify(...),
    // 1) is a whole exchange: the call, then the daemon's reply with id 1.
    quint64 notify(const QString& app, const QString& titolo, const QString& corpo,
                   quint32 sostituisce = 0, const QString& mittente = ":1.5",
                   const QString& destinazione = fd, const QString& voce = {},
                   qint32 scadenza = -1) {
        ChiamataNotify c;
        c.mittente = mittente;
        c.destinazione = destinazione;
        c.serial = ++serial;
        c.nomeApp = app;
        c.sostituisce = sostituisce;
        c.titolo = titolo;
        c.corpo = corpo;
        c.voceDesktop = voce;
        c.scadenzaMs = scadenza;
        vive.applica(c);
        return serial;
    }
    // The defaults mirror those of notify: :1.3 answers the client :1.5. An absent id stands for a
    // reply whose body held no usable number.
    void risposta(quint64 serialChiamata, std::optional<quint32> id, const QString& demone = ":1.3",
                  const QString& chiamante = ":1.5") {
        RispostaBus r;
        r.mittente = demone;
        r.destinazione = chiamante;
        r.serialRisposta = serialChiamata;
        r.conId = id.has_value();
        r.id = id.value_or(0);
        vive.applica(r);
    }
    QStringList titoli() {
        QStringList t;
        for (const auto& n : vive.vive()) t << n.titolo;
        return t;
    }
};

TEST_F(NotificheViveTest, notifyERisposta_unaFinestraConITesti) {
    risposta(notify("Messaggi", "Tizio", "Ciao"), 1);
    const auto l = vive.vive();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].app, "Messaggi");
    EXPECT_EQ(l[0].titolo, "Tizio");
    EXPECT_EQ(l[0].corpo, "Ciao");
    EXPECT_EQ(l[0].demone, ":1.3");
    EXPECT_EQ(l[0].id, 1u);
    // The key is the window's own identity, apart from the daemon's id, which may come late, never
    // come or be used again.
    EXPECT_NE(l[0].chiave, 0u);
    EXPECT_EQ(vive.numeroAttese(), 0);
}

TEST_F(NotificheViveTest, rispostaSenzaChiamata_ignorata_chiamataSenzaRisposta_finestraSenzaId) {
    risposta(12345, 1);
    EXPECT_TRUE(vive.vive().isEmpty());

    // The call alone makes the window: a daemon under a flood answers late, or never.
    notify("Messaggi", "Tizio", "Ciao");
    ASSERT_EQ(titoli(), QStringList{"Tizio"});
    EXPECT_EQ(vive.vive()[0].id, 0u);
    EXPECT_EQ(vive.numeroAttese(), 1);
    // The wait for a reply ends sooner than the window's life, so only the pending call goes here.
    orologio.avanza(NotificheVive::attesaMassima);
    EXPECT_EQ(titoli(), QStringList{"Tizio"});
    EXPECT_EQ(vive.numeroAttese(), 0);
    // Its id never came: it cannot be closed, and leaves with the bound.
    orologio.avanza(NotificheVive::durataMassima - NotificheVive::attesaMassima);
    // The two steps of the clock add up to durataMassima, counted from the call.
    EXPECT_TRUE(vive.vive().isEmpty());
}

TEST_F(NotificheViveTest, rispostaDaAltroChiamanteOSenzaId_nessunId) {
    const quint64 s = notify("A", "T", "C");
    // Kept to prove at the end that the window is still the same one and was not made anew by a
    // reply.
    const quint64 chiave = vive.vive()[0].chiave;
    risposta(s, 1, ":1.3", ":1.99");  // same serial, another connection: serials are per connection
    EXPECT_EQ(vive.vive()[0].id, 0u);
    risposta(s, std::nullopt);  // the body was not one u
    EXPECT_EQ(vive.vive()[0].id, 0u);
    // The reply before this one had no id but still used up the wait, so this one finds no call to
    // match.
    risposta(s, 1);  // the call was already answered
    ASSERT_EQ(titoli(), QStringList{"T"});
    EXPECT_EQ(vive.vive()[0].id, 0u);
    EXPECT_EQ(vive.vive()[0].chiave, chiave);
}

TEST_F(NotificheViveTest, rispostaTardiva_daSoloLId) {
    const quint64 s = notify("A", "Prima", "x");
    const quint64 chiave = vive.vive()[0].chiave;
    // Read after the first call, so the difference at the end covers only the second call and the
    // late reply.
    const quint64 versione = vive.versione();
    notify("A", "Seconda", "x");
    // Still within attesaMassima; after that the reply would find no call waiting for it.
    orologio.avanza(5);
    risposta(s, 1);
    const auto l = vive.vive();
    ASSERT_EQ(titoli(), (QStringList{"Seconda", "Prima"}));  // the order of the calls
    EXPECT_EQ(l[1].chiave, chiave);
    EXPECT_EQ(l[1].id, 1u);
    EXPECT_EQ(l[1].demone, ":1.3");
    EXPECT_EQ(vive.versione(), versione + 1);  // the second window; the id changed nothing shown
}

TEST_F(NotificheViveTest, erroreDelDemone_nessunaFinestra) {
    const quint64 s = notify("A", "T", "C");
    // An error is matched like a reply, by caller and serial. It takes back the window that the
    // call had opened, and the reply after it cannot bring the window back.
    vive.applica(ErroreBus{":1.5", s});
    EXPECT_EQ(vive.numeroAttese(), 0);
    EXPECT_TRUE(vive.vive().isEmpty());
    risposta(s, 1);
    EXPECT_TRUE(vive.vive().isEmpty());
}

TEST_F(NotificheViveTest, sostituzione_stessaFinestraNuoviTestiInTesta) {
    risposta(notify("A", "Primo", "uno"), 1);
    risposta(notify("A", "Secondo", "due"), 2);
    // The list runs from newest to oldest, so the last one is "Primo", which has id 1.
    const quint64 chiave = vive.vive().last().chiave;
    orologio.avanza(10);
    // The call names id 1 as the one it replaces. The window keeps its key, takes the new texts,
    // moves to the front and counts its time from now.
    risposta(notify("A", "Primo aggiornato", "uno bis", 1), 1);
    const auto l = vive.vive();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].titolo, "Primo aggiornato");
    EXPECT_EQ(l[0].chiave, chiave);
    EXPECT_EQ(l[0].ultimoCambio, orologio.adesso());
}

TEST_F(NotificheViveTest, idRiusatoSenzaSostituzione_nuovaFinestra) {
    risposta(notify("A", "Vecchia", "x"), 1);
    // A reused id without a replacement is another notification. Had it kept this key, whoever
    // holds the key would take the new window for the old one.
    const quint64 vecchia = vive.vive()[0].chiave;
    // The daemon gives id 1 again: the old one was closed without our seeing it.
    risposta(notify("A", "Nuova", "y"), 1);
    const auto l = vive.vive();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].titolo, "Nuova");
    EXPECT_NE(l[0].chiave, vecchia);
}

TEST_F(NotificheViveTest, chiusure_tolgonoLaFinestra) {
    risposta(notify("A", "Uno", "x"), 1);
    risposta(notify("A", "Due", "x"), 2);
    risposta(notify("A", "Tre", "x"), 3);
    risposta(notify("A", "Quattro", "x"), 4);

    // Daemon, id, reason. Ids belong to the daemon that gave them, so the same event from :1.77
    // below closes nothing.
    vive.applica(NotificaChiusa{":1.3", 1, 2});
    vive.applica(NotificaChiusa{":1.77", 2, 2});  // not the daemon that holds it
    // Caller, destination, serial, id: serial 50 asks for id 3 to be closed. The caller is not the
    // client that posted the notification, and need not be.
    ChiamataChiudi c{":1.8", fd, 50, 3};
    vive.applica(c);
    risposta(50, std::nullopt, ":1.3", ":1.8");
    ChiamataChiudi rifiutata{":1.8", fd, 51, 4};
    vive.applica(rifiutata);
    // The error answers serial 51, so the refused close leaves window 4 where it is.
    vive.applica(ErroreBus{":1.8", 51});
    EXPECT_EQ(titoli(), (QStringList{"Quattro", "Due"}));
}

TEST_F(NotificheViveTest, demoneCheLasciaIlBus_portaViaLeSueFinestre) {
    risposta(notify("A", "Del primo", "x"), 1);
    // Name, old owner, new owner. A daemon that leaves is seen twice, once for the well-known name
    // and once for its own unique name.
    vive.applica(CambioProprietario{fd, ":1.3", ""});
    vive.applica(CambioProprietario{":1.3", ":1.3", ""});
    EXPECT_TRUE(vive.vive().isEmpty());
    // The restarted daemon counts its ids from 1 again.
    vive.applica(CambioProprietario{fd, "", ":1.9"});
    // The same id 1, now from :1.9. The call goes to the unique name, which is accepted because
    // :1.9 has become the owner.
    risposta(notify("A", "Del secondo", "x", 0, ":1.5", ":1.9"), 1, ":1.9");
    EXPECT_EQ(titoli(), QStringList{"Del secondo"});
}

TEST_F(NotificheViveTest, notifyInoltrato_contatoUnaVolta) {
    // GNOME: the client calls the owner of the name, which passes the call on to the shell.
    vive.impostaProprietario(fd, ":1.20");
    const quint64 s = notify("A", "Una volta", "x", 0, ":1.5", ":1.20");
    // The forwarded copy goes to :1.30, which does not own the name, so it opens no window;
    // counting both calls would show the notification twice. Its reply comes first and has the
    // same id, yet the window must end up with :1.20 as its daemon.
    const quint64 inoltro = notify("A", "Una volta", "x", 0, ":1.20", ":1.30");
    risposta(inoltro, 7, ":1.30", ":1.20");
    risposta(s, 7, ":1.20", ":1.5");
    EXPECT_EQ(titoli(), QStringList{"Una volta"});
    EXPECT_EQ(vive.vive()[0].demone, ":1.20");
}

TEST_F(NotificheViveTest, proprietarioSconosciuto_nomeUnicoAccettato) {
    // While the owner is unknown, a call to any unique name has to be believed. Once it is known,
    // as set below, calls to other connections are left out.
    risposta(notify("A", "Diretta", "x", 0, ":1.5", ":1.3"), 1);
    EXPECT_EQ(titoli(), QStringList{"Diretta"});
    vive.impostaProprietario(fd, ":1.3");
    risposta(notify("A", "Ad altri", "x", 0, ":1.5", ":1.40"), 2, ":1.40");
    EXPECT_EQ(titoli(), QStringList{"Diretta"});
}

TEST_F(NotificheViveTest, nomeApp_daChiamataOVoceDesktopOAssente) {
    risposta(notify("", "Voce", "x", 0, ":1.5", fd, "org.example.Posta"), 1);
    risposta(notify("", "Voce ignota", "x", 0, ":1.5", fd, "org.example.Ignota"), 2);
    risposta(notify("", "Nessuna", "x"), 3);
    risposta(notify("Messaggi", "Nome", "x", 0, ":1.5", fd, "org.example.Posta"), 4);
    // Newest first, so l[0] is the fourth call. The name in the call wins, then the one found
    // through the desktop entry; an unknown entry gives no app at all instead of showing its raw
    // id.
    const auto l = vive.vive();
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0].app, "Messaggi");
    EXPECT_EQ(l[1].app, std::nullopt);
    EXPECT_EQ(l[2].app, std::nullopt);
    EXPECT_EQ(l[3].app, "Posta");
}

TEST_F(NotificheViveTest, nomeAppConCaratteriDiControllo_toltiPrimaDellAlbero) {
    // Only the line break is removed and the text after it stays, joined to "App". A name
    // therefore cannot start a new line where it is written out.
    risposta(notify("App\n12:00:00.000 Ciarlino avviata, accessibilita=false", "T", "x"), 1);
    // The escape character, U+0085 and DEL go. The printable rest of the colour codes stays, hence
    // "[31mRosso[0m".
    risposta(notify("\x1b[31mRosso\x1b[0m\u0085\x7f", "T", "y"), 2);
    // Nothing left but control characters: the desktop entry's name, else no app.
    risposta(notify("\t\r\n", "T", "z", 0, ":1.5", fd, "org.example.Posta"), 3);
    risposta(notify("\x01", "T", "w"), 4);
    const auto l = vive.vive();
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[3].app, "App12:00:00.000 Ciarlino avviata, accessibilita=false");
    EXPECT_EQ(l[2].app, "[31mRosso[0m");
    EXPECT_EQ(l[1].app, "Posta");
    EXPECT_EQ(l[0].app, std::nullopt);
}

TEST_F(NotificheViveTest, scadenza_alPiuTardiSessantaSecondiDopoLUltimoCambio) {
    const double t0 = orologio.adesso();
    risposta(notify("A", "Vecchia", "x"), 1);
    orologio.imposta(t0 + 30);
    risposta(notify("A", "Aggiornata", "x"), 2);
    // Both calls for this window fall at t0 + 30, so it lasts until t0 + 90, while "Vecchia" ends
    // at t0 + 60.
    risposta(notify("A", "Aggiornata", "y", 2), 2);
    // The limit itself is already too late: a window is there at 59.9 s and gone at exactly 60.
    orologio.imposta(t0 + 59.9);
    EXPECT_EQ(titoli(), (QStringList{"Aggiornata", "Vecchia"}));
    orologio.imposta(t0 + 60);
    EXPECT_EQ(titoli(), QStringList{"Aggiornata"});
    orologio.imposta(t0 + 89.9);
    EXPECT_EQ(titoli(), QStringList{"Aggiornata"});
    orologio.imposta(t0 + 90);
    EXPECT_TRUE(vive.vive().isEmpty());
}

TEST_F(NotificheViveTest, scadenzaDelMittente_accorciaLaVita) {
    const double t0 = orologio.adesso();
    // 5000 ms gives 5 + 1 = 6 s. 1 ms gives 1.001 s, raised to the minimum of 2. 0 asks for no
    // expiry at all and is held to the bound of 60 s.
    risposta(notify("A", "Cinque secondi", "x", 0, ":1.5", fd, {}, 5000), 1);
    risposta(notify("A", "Un millisecondo", "x", 0, ":1.5", fd, {}, 1), 2);
    risposta(notify("A", "Mai", "x", 0, ":1.5", fd, {}, 0), 3);
    // Each lives its timeout plus a second (at least two seconds), never past the bound.
    orologio.imposta(t0 + 1.9);
    EXPECT_EQ(titoli(), (QStringList{"Mai", "Un millisecondo", "Cinque secondi"}));
    orologio.imposta(t0 + 2);
    EXPECT_EQ(titoli(), (QStringList{"Mai", "Cinque secondi"}));
    orologio.imposta(t0 + 6);
    EXPECT_EQ(titoli(), QStringList{"Mai"});
    orologio.imposta(t0 + 60);
    EXPECT_TRUE(vive.vive().isEmpty());
}

TEST_F(NotificheViveTest, demoneLento_limiteContaDallaChiamata) {
    const double t0 = orologio.adesso();
    const quint64 s = notify("A", "Lenta", "x");
    orologio.imposta(t0 + 5);  // a daemon busy with a flood answers late
    // The reply gives the id but does not restart the time: the window ends at t0 + 60, not at t0
    // + 65.
    risposta(s, 1);
    orologio.imposta(t0 + 59.9);
    EXPECT_EQ(titoli(), QStringList{"Lenta"});
    orologio.imposta(t0 + 60);
    EXPECT_TRUE(vive.vive().isEmpty());
}

TEST_F(NotificheViveTest, senzaRisposta_finestraSubitoSenzaId) {
    // dbus-send without --print-reply: the daemon shows it and answers nothing.
    vive.impostaProprietario(fd, ":1.3");
    // Filled by hand because the fixture's notify has no way to set senzaRisposta.
    ChiamataNotify c;
    c.mittente = ":1.5";
    c.destinazione = fd;
    c.serial = ++serial;
    c.nomeApp = "Script";
    c.titolo = "Senza risposta";
    c.senzaRisposta = true;
    vive.applica(c);
    const auto l = vive.vive();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].id, 0u);
    // No reply will tell which daemon showed it, so the daemon is the known owner of the name that
    // was called.
    EXPECT_EQ(l[0].demone, ":1.3");
    EXPECT_EQ(vive.numeroAttese(), 0);
    // Its daemon leaving takes it along, as any other.
    vive.applica(CambioProprietario{":1.3", ":1.3", ""});
    EXPECT_TRUE(vive.vive().isEmpty());
}

TEST_F(NotificheViveTest, trovaDopoLaScadenza_assente) {
    risposta(notify("A", "T", "x"), 1);
    const quint64 k = vive.vive()[0].chiave;
    EXPECT_NE(vive.trova(k), nullptr);
    orologio.avanza(NotificheVive::durataMassima);
    // Nothing has read the list since the clock moved, so trova has to apply the expiry itself.
    EXPECT_EQ(vive.trova(k), nullptr);
}

TEST_F(NotificheViveTest, gtk_aggiuntaSostituzioneRimozione) {
    auto aggiungi = [&](const QString& id, const QString& titolo) {
        // Caller, destination, serial, application, notification id, title, body.
        ChiamataAggiungiGtk c{
            ":1.7", "org.gtk.Notifications", ++serial, "org.example.Posta", id, titolo, "corpo"};
        vive.applica(c);
        // This service gives no number back. The application and the id chosen by the sender
        // identify the window.
        risposta(serial, std::nullopt, ":1.2", ":1.7");
    };
    aggiungi("n1", "Prima");
    const quint64 k = vive.vive()[0].chiave;
    // The same application and id replace the first window by themselves, with no field that names
    // what is replaced. The key stays.
    aggiungi("n1", "Prima, di nuovo");
    aggiungi("n2", "Seconda");
    auto l = vive.vive();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1].titolo, "Prima, di nuovo");
    EXPECT_EQ(l[1].chiave, k);
    // The application id is looked up as a desktop entry, which gives the readable name.
    EXPECT_EQ(l[1].app, "Posta");
    EXPECT_EQ(l[1].servizio, NotificaViva::Servizio::Gtk);

    ChiamataRimuoviGtk r{":1.7", "org.gtk.Notifications", ++serial, "org.example.Posta", "n1"};
    vive.applica(r);
    risposta(serial, std::nullopt, ":1.2", ":1.7");
    EXPECT_EQ(titoli(), QStringList{"Seconda"});

    // Nobody serves the interface: the bus answers with an error, nothing is shown.
    ChiamataAggiungiGtk senza{":1.7", "org.gtk.Notifications", ++serial, "x", "n3", "Mai vista",
                              ""};
    vive.applica(senza);
    // serial still holds the number of the call just applied, so the error meets that very call
    // and its window goes.
    vive.applica(ErroreBus{":1.7", serial});
    EXPECT_EQ(titoli(), QStringList{"Seconda"});
}

TEST_F(NotificheViveTest, piena_tieneLePiuRecenti) {
    // 44 more than fit, numbered from 1. The first 44 are pushed out, so the oldest one left is
    // 45.
    for (quint32 k = 1; k <= NotificheVive::finestreMassime + 44; ++k)
        risposta(notify("A", QString::number(k), "x"), k);
    const auto l = vive.vive();
    ASSERT_EQ(l.size(), NotificheVive::finestreMassime);
    EXPECT_EQ(l.first().titolo, QString::number(NotificheVive::finestreMassime + 44));
    EXPECT_EQ(l.last().titolo, "45");
}

TEST_F(NotificheViveTest, piena_nuoveChiamateInAttesaScaccianoLePiuVecchie) {
    // Ten calls more than can be waited for. The oldest waits are given up, so the newest call can
    // still receive its id. Titles count from 0, hence the last one is attesePendentiMassime + 9.
    for (int k = 0; k < NotificheVive::attesePendentiMassime + 10; ++k)
        notify("A", QString::number(k), "x");
    EXPECT_EQ(vive.numeroAttese(), NotificheVive::attesePendentiMassime);
    risposta(serial, 1);  // the newest is still waited for
    const auto l = vive.vive();
    ASSERT_EQ(l.size(), NotificheVive::finestreMassime);
    EXPECT_EQ(l[0].titolo, QString::number(NotificheVive::attesePendentiMassime + 9));
    EXPECT_EQ(l[0].id, 1u);
}

TEST_F(NotificheViveTest, ondata_laPiuRecenteEInTestaAncheSenzaRisposte) {
    // 1,000 calls in 10 s; the daemon answers the first 122 only, late.
    std::vector<quint64> serial;
    for (int k = 0; k < 1000; ++k) {
        // The fixture's notify advances the member serial; the local vector of the same name hides
        // it only within this test.
        serial.push_back(notify("A", QString::number(k), "x"));
        orologio.avanza(0.01);
    }
    // These replies are for the oldest calls. They must neither bring an old window back to the
    // front nor give their id to the newest.
    for (int k = 0; k < 122; ++k) risposta(serial[std::size_t(k)], quint32(k + 1));
    const auto l = vive.vive();
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l[0].titolo, "999");
    EXPECT_EQ(l[0].id, 0u);
}

TEST_F(NotificheViveTest, ondata_dopoLaScadenzaNullaResta) {
    // 2,000 notifications in 10 s, a third never answered; a minute later nothing is held.
    for (int k = 0; k < 2000; ++k) {
        const quint64 s = notify("A", QString::number(k), "x");
        // Every third call, with k at 0, 3, 6 and so on, stays without a reply, so windows with
        // and without an id are mixed.
        if (k % 3) risposta(s, static_cast<quint32>(k + 1));
        orologio.avanza(0.005);
    }
    EXPECT_LE(vive.numeroVive(), NotificheVive::finestreMassime);
    // Counted from after the last call, so even the newest window and the newest wait have run
    // out.
    orologio.avanza(NotificheVive::durataMassima);
    EXPECT_TRUE(vive.vive().isEmpty());
    EXPECT_EQ(vive.numeroAttese(), 0);
}

TEST_F(NotificheViveTest, dimentica_tuttoVia) {
    risposta(notify("A", "T", "x"), 1);
    // Leaves one call unanswered, so that there is both a window and a wait to forget.
    notify("A", "in attesa", "x");
    vive.dimentica();
    EXPECT_EQ(vive.numeroVive(), 0);
    EXPECT_EQ(vive.numeroAttese(), 0);
}

}  // namespace
}  // namespace ciarlino
