// The source on a private dbus-daemon: real marshalled messages read by the
// monitor, paired and shown in the tree. A small in-test server answers Notify
// in place of a notification daemon (the end-to-end tests use real daemons).
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "comune/pianificatore.h"
#include "intake/bus/centro_notifiche_bus.h"
#include "intake/bus/decodifica.h"
#include "intake/lettura_banner.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

// Passed to both handlers as their user data. The handlers run only inside gira, on the test's own
// thread, so the tests read and change these fields without a lock. Ids start at 1, and the tests
// on closing count on that.
struct Server {
    uint32_t prossimoId = 1;
    int chiamate = 0;
    // As GNOME Shell: the public interface refuses to close another sender's
    // notification, the shell's own name closes it.
    bool comeGnome = false;
    QStringList chiusure;  // "destination id" of every close accepted
};

// Gives a new id to each call without reading its arguments, also when the call asks to replace a
// notification.
int rispondiNotify(sd_bus_message* m, void* dati, sd_bus_error*) {
    auto* s = static_cast<Server*>(dati);
    ++s->chiamate;
    return sd_bus_reply_method_return(m, "u", s->prossimoId++);
}

int rispondiChiudi(sd_bus_message* m, void* dati, sd_bus_error* errore) {
    auto* s = static_cast<Server*>(dati);
    uint32_t id = 0;
    if (sd_bus_message_read(m, "u", &id) < 0) return -EINVAL;
    const QString destinazione = QString::fromUtf8(sd_bus_message_get_destination(m));
    // One connection can own both names, and a message keeps the destination its caller wrote, so
    // this handler can tell the public service from the shell. sd_bus_error_set returns a negative
    // value, which sd-bus turns into an error reply.
    if (s->comeGnome && destinazione != "org.gnome.Shell")
        return sd_bus_error_set(errore, SD_BUS_ERROR_INVALID_ARGS, "Invalid notification ID");
    s->chiusure << destinazione + " " + QString::number(id);
    // The signal leaves before the reply on the same connection, so the close is announced before
    // its caller gets the answer.
    sd_bus_emit_signal(sd_bus_message_get_bus(m), "/org/freedesktop/Notifications",
                       "org.freedesktop.Notifications", "NotificationClosed", "uu", id, 3u);
    return sd_bus_reply_method_return(m, "");
}

// sd-bus compares a call with the input signature given here and refuses a mismatch before any
// handler runs. It keeps a pointer to this table, which therefore has to outlive the registration.
const sd_bus_vtable tabella[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", rispondiNotify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CloseNotification", "u", "", rispondiChiudi, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

int ignora(sd_bus_message*, void*, sd_bus_error*) { return 0; }

// Opens a client connection that the caller must close, or gives null when there is nothing to
// connect to. sd_bus_start only begins the handshake; the rest goes on while the connection is
// processed. Being a bus client makes it say Hello and so get a unique name.
sd_bus* connetti(const QByteArray& indirizzo) {
    sd_bus* b = nullptr;
    if (sd_bus_new(&b) < 0) return nullptr;
    sd_bus_set_address(b, indirizzo.constData());
    sd_bus_set_bus_client(b, 1);
    if (sd_bus_start(b) < 0) {
        sd_bus_unref(b);
        return nullptr;
    }
    return b;
}

class CentroBusPrivato : public ::testing::Test {
protected:
    // The order is fixed: the bus, then the server with its name, then the client, and the centre
    // last, so that it starts on a bus where the daemon is already present.
    void SetUp() override {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon manca";
        // A session bus of its own, with its socket in the temporary folder. The policy lets each
        // connection own names and eavesdrop, which the test server needs to take the desktop's
        // names and the monitor to see messages meant for others.
        ASSERT_TRUE(test::scriviFile(
            cartella.path() + "/bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
                cartella.path().toUtf8() +
                "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n"));
        bus.start("dbus-daemon",
                  {"--nofork", "--nopidfile", "--config-file=" + cartella.path() + "/bus.conf"});
        ASSERT_TRUE(bus.waitForStarted());
        indirizzo = "unix:path=" + cartella.path().toUtf8() + "/bus";
        // A started process is not yet a listening one: connecting is tried again until the socket
        // is there.
        ASSERT_TRUE(gira([&] { return (server = connetti(indirizzo)) != nullptr; }));
        // The object is in place before the name is asked for, so whoever finds the name owned
        // also finds Notify behind it.
        sd_bus_add_object_vtable(server, nullptr, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", tabella, &stato);
        ASSERT_GE(sd_bus_request_name(server, "org.freedesktop.Notifications", 0), 0);
        client = connetti(indirizzo);
        ASSERT_NE(client, nullptr);
        // The retries are booked on the virtual scheduler, so no attempt runs until a test runs
        // it.
        centro = std::make_unique<CentroNotificheBus>(
            [this](const QString& r) { righe << r; }, orologioDiSistema(),
            QString::fromUtf8(indirizzo), &tempo);
        ASSERT_TRUE(centro->fidato(false));
    }

    void TearDown() override {
        // The centre goes first, while the bus is still up, so taking it down does not look like a
        // lost bus. The checks for null serve the tests that have closed the connections
        // themselves and a SetUp that stopped early, since googletest calls TearDown then too.
        centro.reset();
        if (client) sd_bus_flush_close_unref(client);
        if (server) sd_bus_flush_close_unref(server);
        bus.terminate();
        bus.waitForFinished();
    }

    // The bus daemon gone, with the test's own connections.
    void chiudiIlBus() {
        bus.terminate();
        bus.waitForFinished();
        sd_bus_flush_close_unref(client);
        sd_bus_flush_close_unref(server);
        // Null makes gira and TearDown pass over the closed connections.
        client = server = nullptr;
    }

    // Presses the close action of a window and serves until the answer has come.
    bool chiudiServendo(const Elemento& finestra) {
        std::optional<bool> chiuso;
        LetturaBanner::chiudiSenzaAttesa(finestra, 0, [&](bool c) { chiuso = c; });
        EXPECT_TRUE(gira([&] { return chiuso.has_value(); }));
        return chiuso.value_or(false);
    }

    // Runs the server, the client and the Qt event loop until the condition holds.
    // While false the daemon answers nothing, as one drowned in a flood.
    bool serviServer = true;

    // Server, client and centre share this one thread, so nobody answers anybody unless this
    // turns. Each turn empties the queues of server and client, as sd_bus_process is above 0 while
    // it still finds work, then lets Qt deliver what has arrived for the centre. It gives false
    // when the time runs out.
    bool gira(const std::function<bool()>& condizione, int ms = 5000) {
        return test::aspetta(condizione, ms, 2, [this] {
            if (server && serviServer)
                while (sd_bus_process(server, nullptr) > 0) {
                }
            if (client)
                while (sd_bus_process(client, nullptr) > 0) {
                }
            QCoreApplication::processEvents();
        });
    }

    // Builds a Notify with whatever arguments the lambda appends, also wrong ones; firma is only
    // text for a failure. The pending call keeps its own reference to the message, so ours is
    // dropped at the end. Nothing is answered before the next gira.
    void invia(const char* firma, const std::function<int(sd_bus_message*)>& argomenti) {
        sd_bus_message* m = nullptr;
        ASSERT_GE(sd_bus_message_new_method_call(client, &m, "org.freedesktop.Notifications",
                                                 "/org/freedesktop/Notifications",
                                                 "org.freedesktop.Notifications", "Notify"),
                  0);
        ASSERT_GE(argomenti(m), 0) << firma;
        // With a callback: without one, sd-bus asks for no reply, and the server sends none.
        ASSERT_GE(sd_bus_call_async(client, nullptr, m, ignora, nullptr, 0), 0);
        sd_bus_message_unref(m);
    }

    // sd-bus reads the arguments by the signature: after the body, 0 is the length of the empty
    // actions array and 1 that of the hints, whose single entry takes three arguments, key, type
    // and value. The last -1 is the timeout. A count that does not match what follows would
    // misread the rest.
    void notify(const char* app, const char* titolo, const char* corpo) {
        invia("susssasa{sv}i", [&](sd_bus_message* m) {
            return sd_bus_message_append(m, "susssasa{sv}i", app, 0u, "", titolo, corpo, 0, 1,
                                         "desktop-entry", "s", "org.example.Nessuna", -1);
        });
    }

    // Each window as its list of texts. The list is empty without windows and also without a
    // monitor, when there is no application to ask.
    QList<QStringList> finestre() {
        QList<QStringList> l;
        const Elemento app = centro->appCentroNotifiche();
        if (!app) return l;
        const auto v = LetturaBanner::attr(app, AX::Windows);
        if (!v) return l;
        for (const Elemento& f : v->elementi) {
            QStringList testi;
            LetturaBanner::raccogli(f, testi, 0);
            l << testi;
        }
        return l;
    }

    // Holds the configuration and the socket; declared before the process, so the folder is
    // removed only after the process object is gone.
    QTemporaryDir cartella;
    QProcess bus;
    QByteArray indirizzo;
    Server stato;
    sd_bus* server = nullptr;
    sd_bus* client = nullptr;
    QStringList righe;
    PianificatoreVirtuale tempo;  // the retries after a lost bus
    // Last of the members, as it keeps the address of tempo and a callback that writes to righe.
    std::unique_ptr<CentroNotificheBus> centro;
};

TEST_F(CentroBusPrivato, notifyReale_letto) {
    notify("Messaggi", "Tizio", "<b>Ciao</b> &amp; 1 < 2");
    ASSERT_TRUE(gira([&] { return !finestre().isEmpty(); }));
    // The tags are dropped and &amp; becomes &, while the lone < is no tag and stays as text.
    EXPECT_EQ(finestre(), QList<QStringList>{(QStringList{"Tizio", "Ciao & 1 < 2"})});
    const auto f = LetturaBanner::attr(centro->appCentroNotifiche(), AX::Windows)->elementi;
    EXPECT_EQ(LetturaBanner::descrizioni(f[0]), QStringList{"Messaggi, Tizio, Ciao & 1 < 2"});
    EXPECT_EQ(righe, QStringList{"bus di sessione: monitor delle notifiche attivo"});
}

TEST_F(CentroBusPrivato, corpoDiUnMegabyte_limitato) {
    // 1,048,576 letters of one byte each, so the length in bytes is also the length in characters
    // before the cut.
    const QByteArray grande(1024 * 1024, 'x');
    notify("A", "Grande", grande.constData());
    ASSERT_TRUE(gira([&] { return !finestre().isEmpty(); }));
    const auto l = finestre();
    ASSERT_EQ(l[0].size(), 2);
    EXPECT_EQ(l[0][1].size(), lunghezzaMassimaTesto);
}

TEST_F(CentroBusPrivato, firmaSbagliata_nessunaFinestra) {
    // The server refuses it (InvalidArgs); the monitor sees the call, the error, nothing else.
    invia("ss", [](sd_bus_message* m) { return sd_bus_message_append(m, "ss", "A", "B"); });
    // A good notification sent after the bad one marks the end: messages from one connection
    // arrive in order, so when this one shows, the first has been seen. Waiting for no pending
    // calls also lets both replies come in.
    notify("A", "Dopo", "x");
    ASSERT_TRUE(
        gira([&] { return !finestre().isEmpty() && centro->numeroChiamateInAttesa() == 0; }));
    EXPECT_EQ(finestre(), QList<QStringList>{(QStringList{"Dopo", "x"})});
    // Only the good call reached the handler.
    EXPECT_EQ(stato.chiamate, 1);
}

TEST_F(CentroBusPrivato, chiudi_chiamaIlDemoneEFinestraVia) {
    notify("A", "Da chiudere", "x");
    ASSERT_TRUE(gira([&] { return !finestre().isEmpty(); }));
    const auto f = LetturaBanner::attr(centro->appCentroNotifiche(), AX::Windows)->elementi;
    const bool chiuso = chiudiServendo(f[0]);
    EXPECT_TRUE(chiuso);
    EXPECT_TRUE(finestre().isEmpty());
}

TEST_F(CentroBusPrivato, demoneCheNonRisponde_laChiusuraNonAttende) {
    notify("Lenta", "Tizio", "Ciao");
    ASSERT_TRUE(gira([&] { return !finestre().isEmpty(); }));
    const auto f = LetturaBanner::attr(centro->appCentroNotifiche(), AX::Windows)->elementi;
    // The server is not served meanwhile, as a stopped daemon: the call returns at once.
    std::optional<bool> chiuso;
    LetturaBanner::chiudiSenzaAttesa(f[0], 0, [&](bool c) { chiuso = c; });
    // The request alone changes nothing: the window stays until the daemon has said yes.
    EXPECT_FALSE(chiuso.has_value());
    EXPECT_EQ(finestre().size(), 1);
    // The answer, once the daemon gets to it.
    ASSERT_TRUE(gira([&] { return chiuso.has_value(); }));
    EXPECT_TRUE(*chiuso);
    EXPECT_TRUE(finestre().isEmpty());
}

TEST_F(CentroBusPrivato, demoneInRitardo_finestraDallaChiamataChiusaQuandoArrivaLId) {
    // The bus passes the call to the monitor even though the server never reads it.
    serviServer = false;
    notify("Lenta", "Tizio", "Ciao");
    // The daemon has not answered: the window is there from the call alone.
    ASSERT_TRUE(gira([&] { return !finestre().isEmpty(); }));
    EXPECT_EQ(stato.chiamate, 0);
    const auto f = LetturaBanner::attr(centro->appCentroNotifiche(), AX::Windows)->elementi;
    std::optional<bool> chiuso;
    LetturaBanner::chiudiSenzaAttesa(f[0], 0, [&](bool c) { chiuso = c; });
    // A condition that is never true makes this a plain wait of 100 ms, with client and centre
    // still served: time enough for a wrong early outcome to show.
    gira([] { return false; }, 100);
    EXPECT_FALSE(chiuso.has_value());  // no id to close it by yet
    serviServer = true;
    ASSERT_TRUE(gira([&] { return chiuso.has_value(); }));
    EXPECT_TRUE(*chiuso);
    // Once served, the server answers Notify with id 1, and the close held back until then goes
    // out with it, once.
    ASSERT_EQ(stato.chiusure.size(), 1);
    EXPECT_TRUE(stato.chiusure[0].endsWith(" 1")) << stato.chiusure[0].toStdString();
    EXPECT_TRUE(finestre().isEmpty());
}

TEST_F(CentroBusPrivato, chiusuraRifiutataComeSuGnome_chiusaDallaShell) {
    stato.comeGnome = true;
    // The same connection now has both names; the handler tells them apart by destination.
    ASSERT_GE(sd_bus_request_name(server, "org.gnome.Shell", 0), 0);
    notify("A", "Su GNOME", "x");
    ASSERT_TRUE(gira([&] { return !finestre().isEmpty(); }));
    const auto f = LetturaBanner::attr(centro->appCentroNotifiche(), AX::Windows)->elementi;
    const bool chiuso = chiudiServendo(f[0]);
    EXPECT_TRUE(chiuso);
    // Only accepted closes are recorded, so the single entry shows that the one that worked was
    // sent to the shell's name.
    EXPECT_EQ(stato.chiusure, QStringList{"org.gnome.Shell 1"});
    EXPECT_TRUE(finestre().isEmpty());
}

// The call says that it wants no reply, so no id will ever come: the window has to show from the
// call alone. A close is refused at once here, while with a late daemon it waits for the id.
TEST_F(CentroBusPrivato, chiamataSenzaRisposta_lettaSubito) {
    sd_bus_message* m = nullptr;
    ASSERT_GE(sd_bus_message_new_method_call(client, &m, "org.freedesktop.Notifications",
                                             "/org/freedesktop/Notifications",
                                             "org.freedesktop.Notifications", "Notify"),
              0);
    ASSERT_GE(sd_bus_message_append(m, "susssasa{sv}i", "Script", 0u, "", "Senza risposta", "x", 0,
                                    0, -1),
              0);
    // This has to be set before sending, which seals the message.
    ASSERT_GE(sd_bus_message_set_expect_reply(m, 0), 0);
    ASSERT_GE(sd_bus_send(client, m, nullptr), 0);
    sd_bus_message_unref(m);
    ASSERT_TRUE(gira([&] { return !finestre().isEmpty(); }));
    EXPECT_EQ(finestre(), QList<QStringList>{(QStringList{"Senza risposta", "x"})});
    // Its id is unknown: it cannot be closed.
    const auto f = LetturaBanner::attr(centro->appCentroNotifiche(), AX::Windows)->elementi;
    EXPECT_FALSE(LetturaBanner::chiudi(f[0], 0));
}

TEST_F(CentroBusPrivato, demoneLasciaIlBus_finestreVia) {
    notify("A", "Del demone", "x");
    ASSERT_TRUE(gira([&] { return !finestre().isEmpty(); }));
    // Closing the connection gives up its name, and the bus announces it to the others; the ids
    // were that daemon's own, so its windows go with it.
    sd_bus_flush_close_unref(server);
    server = nullptr;
    EXPECT_TRUE(gira([&] { return finestre().isEmpty(); }));
}

TEST_F(CentroBusPrivato, busChiuso_fiduciaPersaUnaRiga) {
    chiudiIlBus();
    // The centre learns of the loss from its own connection while Qt's loop runs, hence the wait.
    ASSERT_TRUE(gira([&] { return !centro->fidato(false); }));
    EXPECT_EQ(centro->appCentroNotifiche(), nullptr);
    // Asking retries at once; the bus is still away, and the log says so only once.
    EXPECT_FALSE(centro->fidato(true));
    EXPECT_FALSE(centro->fidato(true));
    // One line for the monitor started in SetUp and one for the loss; the failed retries add none.
    EXPECT_EQ(righe.size(), 2) << righe.join('\n').toStdString();
    EXPECT_TRUE(righe.last().startsWith("bus di sessione: monitor delle notifiche perso"));
}

TEST_F(CentroBusPrivato, busChiuso_tentativiConPauseCrescentiFinoA30s_poiDiNuovoAttivo) {
    chiudiIlBus();
    ASSERT_TRUE(gira([&] { return !centro->fidato(false); }));
    std::vector<std::int64_t> tentativi;  // seconds after the loss
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(tempo.inAttesa(), 1u);  // one attempt booked at a time
        ASSERT_TRUE(tempo.eseguiProssimo());
        tentativi.push_back(tempo.trascorsi() / 1'000'000'000);
        // Asking with false only reads the state: an attempt made here would upset the booked
        // pauses.
        EXPECT_FALSE(centro->fidato(false));
    }
    // The pauses are 1, 2, 4, 8, 16, 30 and 30 seconds: doubled each time, with 30 in place of 32.
    // Added up they give 1, 3, 7, 15, 31, 61 and 91.
    EXPECT_EQ(tentativi, (std::vector<std::int64_t>{1, 3, 7, 15, 31, 61, 91}));
    EXPECT_EQ(righe.size(), 2) << righe.join('\n').toStdString();

    // The bus back at the same address: the next attempt finds it.
    QFile::remove(cartella.path() + "/bus");
    // A socket file left at this path would keep the new daemon from listening there, hence the
    // removal just before.
    bus.start("dbus-daemon",
              {"--nofork", "--nopidfile", "--config-file=" + cartella.path() + "/bus.conf"});
    ASSERT_TRUE(bus.waitForStarted());
    // Tries with throwaway connections until the new bus accepts one. The attempt below runs at
    // once in real time and would fail if the socket were not ready.
    ASSERT_TRUE(gira([&] {
        sd_bus* b = connetti(indirizzo);
        if (b) sd_bus_flush_close_unref(b);
        return b != nullptr;
    }));
    ASSERT_TRUE(tempo.eseguiProssimo());
    // 91 seconds plus one more pause of 30, in nanoseconds.
    EXPECT_EQ(tempo.trascorsi(), 121'000'000'000);
    EXPECT_TRUE(centro->fidato(false));
    // A successful attempt books no other.
    EXPECT_EQ(tempo.inAttesa(), 0u);
    EXPECT_EQ(righe.last(), "bus di sessione: monitor delle notifiche di nuovo attivo");
}

}  // namespace
}  // namespace ciarlino
