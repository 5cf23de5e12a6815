// End-to-end: the real ciarlino's tray menu driven the way a desktop's tray
// drives it (the test is the StatusNotifierWatcher of the private bus and reads
// the menu over DBusMenu), one instance per user, and do-not-disturb with a real
// paused dunst.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QColor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop_prova.h"

// libdbus keeps a few internal blocks of a connection Qt has closed, now and then, when a
// call was still being answered: not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace ciarlino {

// The host side of the StatusNotifierItem protocol, as a desktop's tray offers it.
class OsservatoreVassoio final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ ospiteRegistrato)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ voci)
    Q_PROPERTY(int ProtocolVersion READ versione)
public:
    // True from the start, because the test itself plays the host: no RegisterStatusNotifierHost
    // call is needed first.
    bool ospiteRegistrato() const { return true; }
    QStringList voci() const { return voci_; }
    int versione() const { return 0; }

    // The bus names of the registered items in order of arrival, repeats included. The tests
    // address the first one with value(0), which is an empty string until something has
    // registered.
    QStringList voci_;
    QElapsedTimer daAvvio;
    // Milliseconds from the program's launch to the first registration, or -1 while there is none.
    // Later registrations leave it alone, and so does one that comes before `daAvvio` has been
    // started.
    qint64 msAllaRegistrazione = -1;

public slots:
    // QtDBus fills in the trailing QDBusMessage itself, so callers see a method with one string
    // argument. The message gives the sender's connection name, needed when the argument is a
    // path: "/StatusNotifierItem" is stored as the sender's name, while a service name is stored
    // as it came.
    void RegisterStatusNotifierItem(const QString& servizio, const QDBusMessage& messaggio) {
        // The item names its service, or only its path on its own connection.
        const QString voce = servizio.startsWith(QLatin1Char('/')) || servizio.isEmpty()
                                 ? messaggio.service()
                                 : servizio;
        if (msAllaRegistrazione < 0 && daAvvio.isValid()) msAllaRegistrazione = daAvvio.elapsed();
        voci_ << voce;
    }
    void RegisterStatusNotifierHost(const QString&) {}
};

// The screen saver of a desktop, as org.freedesktop.ScreenSaver offers it: says whether it
// is active and signals every change.
class SalvaschermoProva final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Public so that a test can choose the state found at startup without sending a signal; later
    // changes go through `imposta`.
    bool attivo = false;
    // Stores the value before emitting, so a client that answers the signal with GetActive reads
    // the new state.
    void imposta(bool valore) {
        attivo = valore;
        emit ActiveChanged(valore);
    }

public slots:
    bool GetActive() const { return attivo; }

signals:
    void ActiveChanged(bool attivo);
};

// logind as a session's object shows it on the system bus: its Id, and LockedHint with
// its change signal.
class SessioneLogind final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(bool LockedHint READ bloccata)
public:
    // The same id is part of the path in `imposta` and of the object the test registers. If one
    // changes, the others must follow, or the signal comes from a path that belongs to no session.
    QString id() const { return QStringLiteral("c1"); }
    bool bloccata() const { return bloccata_; }
    // Changes the hint and tells it as logind does, from the session's own path.
    void imposta(QDBusConnection& bus, bool valore) {
        // The value is stored first, so a client that reads LockedHint on receiving the signal
        // gets the new one.
        bloccata_ = valore;
        // QtDBus does not emit PropertiesChanged for an exported property when its value changes,
        // so the signal is built by hand. It comes from the c1 path, though the test also exports
        // this same object under another path.
        QDBusMessage m = QDBusMessage::createSignal(
            "/org/freedesktop/login1/session/c1", "org.freedesktop.DBus.Properties",
            "PropertiesChanged");
        // The three arguments the standard signal has: the interface whose properties changed, the
        // new values, and the names of properties invalidated without a value, none here.
        m << QStringLiteral("org.freedesktop.login1.Session")
          << QVariantMap{{QStringLiteral("LockedHint"), valore}} << QStringList();
        bus.send(m);
    }

private:
    bool bloccata_ = false;
};

class ManagerLogind final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // Builds the path from the id without checking that such a session exists: "c1" leads to the
    // object the test registers.
    QDBusObjectPath GetSession(const QString& id) {
        return QDBusObjectPath("/org/freedesktop/login1/session/" + id);
    }
};

namespace {

// One entry of a DBusMenu layout.
struct VoceMenu {
    // A menu entry as a snapshot. Children are held by value, so the whole tree is a copy made
    // when the layout was read: clicks and changes in the program do not show in it until the menu
    // is read again.
    int id = 0;
    QVariantMap proprieta;
    QList<VoceMenu> figli;

    QString etichetta() const { return proprieta.value("label").toString(); }
    bool separatore() const { return proprieta.value("type").toString() == "separator"; }
    // 1 is ticked and 0 unticked; -1 means that the entry has no toggle state at all, so a check
    // against 0 fails for an entry that cannot be ticked.
    int spunta() const { return proprieta.value("toggle-state", -1).toInt(); }
    // Depth-first search for the exact label, this entry included, so entries of submenus are
    // found from the root. Returns the first match or null. The pointer leads into this tree and
    // dies with it: `clic(apriMenu().trova(...))` works because the temporary menu lives until the
    // end of that statement.
    const VoceMenu* trova(const QString& testo) const {
        if (etichetta() == testo) return this;
        for (const VoceMenu& f : figli)
            if (const VoceMenu* v = f.trova(testo)) return v;
        return nullptr;
    }
};

// Reads one layout node: a structure with the id, the property map and an array of children. Each
// child is wrapped in a variant that holds a node of the same form, hence the recursion. Reading
// moves a cursor forward through the argument, so the reads must follow this order and each begin
// needs its matching end.
VoceMenu leggiVoce(const QDBusArgument& a) {
    VoceMenu v;
    a.beginStructure();
    a >> v.id >> v.proprieta;
    a.beginArray();
    while (!a.atEnd()) {
        QDBusVariant figlio;
        a >> figlio;
        v.figli << leggiVoce(qvariant_cast<QDBusArgument>(figlio.variant()));
    }
    a.endArray();
    a.endStructure();
    return v;
}

// A sanitised build on a busy machine may take seconds to start or to answer.
constexpr int avvioMs = 20000;

class MenuDesktop : public ::testing::Test {
protected:
    // A missing program skips the test rather than failing it. After a skip or a failed assertion
    // here the test body does not run, but TearDown still does, so it must cope with members that
    // were not yet created.
    void SetUp() override {
        for (const char* programma :
             {"Xvfb", "dbus-daemon", "notify-send", "gdbus", "dunstctl", "xdotool"}) {
            if (QStandardPaths::findExecutable(programma).isEmpty())
                GTEST_SKIP() << programma << " manca: scripts/installa-dipendenze.sh lo installa";
        }
        desktop = std::make_unique<Desktop>(demone());
        ASSERT_TRUE(desktop->avviato()) << "il desktop headless non parte";
        // A connection of its own to the private desktop's bus; the session bus of whoever runs
        // the tests is not involved. The name is needed again in TearDown to close it.
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            desktop->ambiente().value("DBUS_SESSION_BUS_ADDRESS"), "prova-vassoio"));
        ASSERT_TRUE(bus->isConnected());
        // The notification daemon runs before ciarlino starts, as on a desktop.
        ASSERT_EQ(
            desktop
                ->esegui({"gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                          "--object-path", "/org/freedesktop/Notifications", "--method",
                          "org.freedesktop.Notifications.GetServerInformation"})
                .codice,
            0);
    }

    // The notification daemon the desktop starts. SetUp calls it on the finished object, so a
    // derived fixture can choose another one by overriding it.
    virtual const char* demone() const { return "dunst"; }

    // Takes things down in reverse order of need: first the processes, while their bus and display
    // still exist, then the tray's name and connection, last the desktop. `bus` is null when SetUp
    // stopped early.
    void TearDown() override {
        for (auto& p : processi) termina(*p);
        processi.clear();
        if (bus) {
            bus->unregisterService("org.kde.StatusNotifierWatcher");
            QDBusConnection::disconnectFromBus("prova-vassoio");
            bus.reset();
        }
        desktop.reset();
    }

    QString percorsoImpostazioni() const {
        return desktop->casa() + "/.config/Ciarlino/impostazioni.json";
    }
    // Reads the whole log file again on every call, so it can be polled for lines the program is
    // still adding.
    QString log() const { return test::leggiFile(desktop->casa() + "/Downloads/Ciarlino-log.txt"); }
    // A missing file or one that is not valid JSON gives an empty object, so a lookup then returns
    // its default value. Checks that wait for `false` must therefore pass `true` as the default.
    QJsonObject impostazioni() const {
        return QJsonDocument::fromJson(test::leggiFile(percorsoImpostazioni()).toUtf8()).object();
    }

    void registraVassoio() {
        // The object goes on the bus before the name: once the name is taken a program may call at
        // once, and it must find the watcher there.
        ASSERT_TRUE(bus->registerObject(
            "/StatusNotifierWatcher", &vassoio,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus->registerService("org.kde.StatusNotifierWatcher"));
    }

    // Writes the settings, starts the clock for the tray measurement, then launches the program.
    // The default settings turn on the log that `attendiRiga` reads; a test that passes its own
    // must turn it on too. The process belongs to `processi`, and the returned reference stays
    // valid when that vector grows, because it holds pointers.
    QProcess& avviaCiarlino(const QByteArray& impostazioni = "{\"logDiagnostico\": true}") {
        EXPECT_TRUE(test::scriviFile(percorsoImpostazioni(), impostazioni));
        vassoio.daAvvio.start();
        // Without special environment the desktop launches the program; otherwise the process is
        // set up here, because the environment has to be in place before it starts. Both
        // `senzaControlloPerdite` and `variabili` must thus be set before this call.
        if (!senzaControlloPerdite && variabili.isEmpty()) {
            processi.push_back(desktop->lancia({eseguibile}));
            return *processi.back();
        }
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment ambiente = desktop->ambiente();
        // Mesa's llvmpipe leaves a few blocks behind at exit from a module already
        // unloaded, which cannot be matched by name: a program that drew a 3D scene is
        // not leak-checked when it quits.
        if (senzaControlloPerdite) ambiente.insert("ASAN_OPTIONS", "detect_leaks=0");
        // Inserted last, so an entry here wins over the desktop's value and over the ASAN_OPTIONS
        // set above.
        for (auto it = variabili.begin(); it != variabili.end(); ++it)
            ambiente.insert(it.key(), it.value());
        p->setProcessEnvironment(ambiente);
        // Puts stderr together with stdout, so that a failed check can print both with one
        // readAll().
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(eseguibile, {});
        p->waitForStarted();
        processi.push_back(std::move(p));
        return *processi.back();
    }

    // Looks through the whole log and not just what was added since the last call: a line that an
    // earlier step produced satisfies it at once. Where a line may occur again, the tests count
    // its occurrences instead.
    bool attendiRiga(const QString& riga, int ms = avvioMs) {
        return aspetta([&] { return log().contains(riga); }, ms);
    }

    // Calls the menu of the first registered item and blocks for up to 5 s. A failure or a timeout
    // comes back as a message of error type, so callers that need the answer must check the type.
    QDBusMessage chiamaMenu(const QString& metodo, const QVariantList& argomenti) {
        QDBusMessage m = QDBusMessage::createMethodCall(vassoio.voci_.value(0), "/MenuBar",
                                                        "com.canonical.dbusmenu", metodo);
        m.setArguments(argomenti);
        return bus->call(m, QDBus::Block, 5000);
    }

    // The menu as the tray reads it when the user opens it.
    VoceMenu apriMenu() {
        // AboutToShow goes first, as from a tray, to give the program the chance to bring its
        // entries up to date before the layout is read.
        chiamaMenu("AboutToShow", {0});
        // Entry 0 is the root, -1 asks for every level below it, and the empty list asks for all
        // properties. The reply holds a revision number and then the root node, which is why the
        // second argument is read below.
        const QDBusMessage r = chiamaMenu("GetLayout", {0, -1, QStringList()});
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().size() != 2) {
            ADD_FAILURE() << "GetLayout: " << r.errorName().toStdString() << " "
                          << r.errorMessage().toStdString();
            // An empty entry has no label and no children, so a later search for a label finds
            // nothing and the click on it fails as well.
            return {};
        }
        return leggiVoce(qvariant_cast<QDBusArgument>(r.arguments().at(1)));
    }

    void clic(const VoceMenu* voce) {
        // The assertion leaves this helper and not the test that called it: a missing entry is
        // reported as a failure and the test carries on.
        ASSERT_NE(voce, nullptr);
        // The event's arguments are the entry, the kind of event, unused data in a variant, and a
        // timestamp that must be unsigned to match the method's signature. The answer is not
        // checked here: tests wait for the effect of the click.
        chiamaMenu("Event",
                   {voce->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    // The largest image of the item's IconPixmap (ARGB32, network byte order).
    QImage icona() {
        QDBusMessage m =
            QDBusMessage::createMethodCall(vassoio.voci_.value(0), "/StatusNotifierItem",
                                           "org.freedesktop.DBus.Properties", "Get");
        m << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        const QDBusMessage r = bus->call(m, QDBus::Block, 5000);
        // A null image stands for "no answer"; the first menu test checks for it before comparing
        // icons.
        if (r.type() != QDBusMessage::ReplyMessage) return {};
        const QDBusArgument a = qvariant_cast<QDBusArgument>(
            qvariant_cast<QDBusVariant>(r.arguments().at(0)).variant());
        QImage migliore;
        a.beginArray();
        while (!a.atEnd()) {
            int l = 0, h = 0;
            QByteArray dati;
            a.beginStructure();
            a >> l >> h >> dati;
            a.endStructure();
            // Keeps the widest picture: widths 22, 44 and 32 leave 44. Entries whose byte count
            // does not fit width × height × 4 are passed over, which also keeps the pixel loop
            // within the data.
            if (l <= migliore.width() || dati.size() != l * h * 4) continue;
            QImage img(l, h, QImage::Format_ARGB32);
            for (int i = 0; i < l * h; ++i) {
                const auto* p = reinterpret_cast<const uchar*>(dati.constData()) + 4 * i;
                // Network order puts alpha first: the bytes ff 10 20 30 are alpha ff, red 10,
                // green 20 and blue 30. Writing through QRgb turns them into the machine's own
                // order. One running index is enough, since ARGB32 rows are four bytes per pixel
                // with no padding between them.
                reinterpret_cast<QRgb*>(img.bits())[i] = qRgba(p[1], p[2], p[3], p[0]);
            }
            migliore = img;
        }
        a.endArray();
        return migliore;
    }

    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<QDBusConnection> bus;
    OsservatoreVassoio vassoio;
    // The programs started by the test, which TearDown terminates. Tests that need the last one
    // launched take `processi.back()`, so the order of insertion matters.
    std::vector<std::unique_ptr<QProcess>> processi;
    // Set by tests before launching the program when they play 3D scenes and then let it quit.
    bool senzaControlloPerdite = false;
    // Set in ciarlino's environment on top of the desktop's.
    QMap<QString, QString> variabili;
};

// Whether a window with this title is on the screen. xdotool takes the title as a pattern and
// exits with an error when nothing matches, so a failed command counts as not visible.
bool finestraVisibile(const Desktop& d, const QString& titolo) {
    const Esito e = d.esegui({"xdotool", "search", "--onlyvisible", "--name", titolo});
    return e.codice == 0 && !e.uscita.isEmpty();
}

const QString titoloImpostazioni = QStringLiteral("Ciarlino — Impostazioni");

TEST_F(MenuDesktop, vassoioComparsoDopo_iconaEMenuConIComandi) {
    // Must precede the launch, which is when the environment is put together.
    senzaControlloPerdite = true;
    // Launched before the tray exists, so the icon can reach the watcher only if the program
    // notices the name appearing later.
    avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata, accessibilita=true")) << log().toStdString();
    // No tray yet: the settings window is the way in.
    ASSERT_TRUE(aspetta([&] { return finestraVisibile(*desktop, titoloImpostazioni); }, avvioMs));

    registraVassoio();
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs))
        << "l'icona non si registra presso il vassoio comparso dopo";

    VoceMenu menu = apriMenu();
    QStringList titoli;
    for (const VoceMenu& v : menu.figli) titoli << (v.separatore() ? "-" : v.etichetta());
    EXPECT_EQ(titoli, QStringList({"Lettura notifiche: attiva ✓", "Riprova a leggere le notifiche",
                                   "-", "Personaggio", "Leggi i messaggi a voce", "Pausa",
                                   "Ultime notifiche", "Impostazioni…", "-", "Prova animazione",
                                   "Invia notifica di prova (reale)",
                                   "Registra diagnostica (25 secondi)", "-", "Esci"}));
    ASSERT_NE(menu.trova("Personaggio"), nullptr);
    EXPECT_EQ(menu.trova("Personaggio")->figli.size(), 9);
    EXPECT_EQ(menu.trova("🦖 Dinosauro")->spunta(), 1);
    EXPECT_EQ(menu.trova("🐱 Gattino")->spunta(), 0);
    EXPECT_EQ(menu.trova("Leggi i messaggi a voce")->spunta(), 0);
    // In DBusMenu an entry without "enabled" is enabled. With `true` as the default, the status
    // line on top passes only if the program states that it is disabled.
    EXPECT_EQ(menu.figli.value(0).proprieta.value("enabled", true).toBool(), false);
    const QImage dinosauro = icona();
    ASSERT_FALSE(dinosauro.isNull());
    dinosauro.save(desktop->cartella() + "/icona-dino.png");

    // The character choice.
    clic(menu.trova("🐱 Gattino"));
    // The settings file is written by another process some time after the click, so it is polled
    // rather than read once.
    ASSERT_TRUE(aspetta([&] { return impostazioni().value("personaggio").toString() == "gatto"; }))
        << test::leggiFile(percorsoImpostazioni()).toStdString();
    // Read again, because `menu` still holds the ticks from before the click.
    menu = apriMenu();
    EXPECT_EQ(menu.trova("🐱 Gattino")->spunta(), 1);
    EXPECT_EQ(menu.trova("🦖 Dinosauro")->spunta(), 0);
    ASSERT_TRUE(aspetta([&] { return icona() != dinosauro; })) << "l'icona non cambia";
    icona().save(desktop->cartella() + "/icona-gatto.png");

    // Reading aloud.
    clic(menu.trova("Leggi i messaggi a voce"));
    ASSERT_TRUE(aspetta([&] { return impostazioni().value("leggiAVoce").toBool(); }));
    EXPECT_EQ(apriMenu().trova("Leggi i messaggi a voce")->spunta(), 1);
    clic(apriMenu().trova("Leggi i messaggi a voce"));
    // The second click undoes the first. The default `true` makes the wait end only when the file
    // says `false` outright, not when the key is absent or the file cannot be parsed.
    ASSERT_TRUE(aspetta([&] { return !impostazioni().value("leggiAVoce").toBool(true); }));

    // The test animation plays the general choice.
    clic(apriMenu().trova("Prova animazione"));
    EXPECT_TRUE(attendiRiga("animazione: gatto")) << log().toStdString();

    // The real test notification travels through the desktop's server and is played.
    clic(apriMenu().trova("Invia notifica di prova (reale)"));
    EXPECT_TRUE(attendiRiga("invio notifica di prova"));
    EXPECT_TRUE(attendiRiga("autorizzazione notifiche: true nil"));
    EXPECT_TRUE(attendiRiga("notifica aggiunta, errore: nil"));
    // The text sought stops inside the body, so it matches whatever follows in the rest of the
    // message.
    EXPECT_TRUE(attendiRiga("NOTIFICA letta: [\"Tizio\", \"Ci vediamo alle 18? (prova delle "))
        << log().toStdString();

    // Quit, after the voice has been used.
    QProcess* ciarlino = processi.back().get();
    clic(apriMenu().trova("Esci"));
    // Waits for the program to leave by itself, before TearDown could terminate it. A normal exit
    // with code 0 is then told apart from a crash, and its output is printed if the code differs.
    EXPECT_TRUE(ciarlino->waitForFinished(avvioMs));
    EXPECT_EQ(ciarlino->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ciarlino->exitCode(), 0) << ciarlino->readAll().toStdString();
}

TEST_F(MenuDesktop, vassoioPresente_iconaSubitoEEsci) {
    // With the tray already there at launch, the icon must register at once and the settings
    // window must stay closed.
    registraVassoio();
    avviaCiarlino();
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));
    std::cout << "[ misura ] avvio fino all'icona nel vassoio: " << vassoio.msAllaRegistrazione
              << " ms\n";
    // Puts the measured time into the test report as a property. It is recorded and not compared
    // with a limit.
    RecordProperty("avvio_icona_ms", static_cast<int>(vassoio.msAllaRegistrazione));
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    EXPECT_FALSE(finestraVisibile(*desktop, titoloImpostazioni));

    // Quit.
    QProcess* ciarlino = processi.back().get();
    clic(apriMenu().trova("Esci"));
    EXPECT_TRUE(ciarlino->waitForFinished(10000));
    EXPECT_EQ(ciarlino->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ciarlino->exitCode(), 0) << ciarlino->readAll().toStdString();
}

// What libdbusmenu-based hosts (xfce4-panel's tray among them) ask first: the root item's
// properties. An empty answer leaves them with an empty menu.
TEST_F(MenuDesktop, proprietaDellaRadice_eDiOgniVoce) {
    registraVassoio();
    avviaCiarlino();
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));
    // Asks for entry 0 alone, with an empty list of names, which means all its properties. The
    // list of ids is wrapped by hand so that it travels as an array of integers.
    const QDBusMessage r = chiamaMenu("GetGroupProperties",
                                      {QVariant::fromValue(QList<int>{0}), QStringList()});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    const QDBusArgument a = qvariant_cast<QDBusArgument>(r.arguments().at(0));
    // The reply is an array of structures, each with an id and its property map. It is unpacked by
    // hand in that order.
    QList<std::pair<int, QVariantMap>> voci;
    a.beginArray();
    while (!a.atEnd()) {
        int id = -1;
        QVariantMap p;
        a.beginStructure();
        a >> id >> p;
        a.endStructure();
        voci.append({id, p});
    }
    a.endArray();
    ASSERT_EQ(voci.size(), 1);
    EXPECT_EQ(voci[0].first, 0);
    // This property is what tells a host that the root has entries to fetch.
    EXPECT_EQ(voci[0].second.value("children-display").toString(), "submenu");

    // Every item of the layout answers GetProperty, and the root AboutToShow.
    const VoceMenu menu = apriMenu();
    // The same 14 entries, separators included, that the test of the late tray lists by name. A
    // change to the menu must be made in both places.
    ASSERT_EQ(menu.figli.size(), 14);
    for (const VoceMenu& v : menu.figli) {
        // A separator has no label to compare, so its "type" is asked for instead. The single
        // answer must equal what the layout said about the same entry.
        const QString nome = v.separatore() ? "type" : "label";
        const QDBusMessage p = chiamaMenu("GetProperty", {v.id, nome});
        ASSERT_EQ(p.type(), QDBusMessage::ReplyMessage) << v.id;
        EXPECT_EQ(qvariant_cast<QDBusVariant>(p.arguments().at(0)).variant(),
                  v.proprieta.value(nome));
    }
    // The group form of AboutToShow, for the root and one submenu together. Only the fact that it
    // is answered is checked.
    const QDBusMessage gruppo = chiamaMenu(
        "AboutToShowGroup", {QVariant::fromValue(QList<int>{0, menu.trova("Personaggio")->id})});
    EXPECT_EQ(gruppo.type(), QDBusMessage::ReplyMessage) << gruppo.errorMessage().toStdString();
    // The item says it is a menu, and where the menu is.
    QDBusMessage m = QDBusMessage::createMethodCall(
        vassoio.voci_.value(0), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
    m << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ItemIsMenu");
    const QDBusMessage eMenu = bus->call(m, QDBus::Block, 5000);
    ASSERT_EQ(eMenu.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(qvariant_cast<QDBusVariant>(eMenu.arguments().at(0)).variant().toBool());

    // A host that sends Activate (a left click) gets the same menu, opened at the pointer.
    ASSERT_EQ(desktop->esegui({"xdotool", "mousemove", "600", "300"}).codice, 0);
    QDBusMessage attiva = QDBusMessage::createMethodCall(
        vassoio.voci_.value(0), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate");
    attiva << 600 << 300;
    ASSERT_EQ(bus->call(attiva, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    QString geometria;
    EXPECT_TRUE(aspetta(
        [&] {
            const Esito e = desktop->esegui(
                {"xdotool", "search", "--onlyvisible", "--classname", "ciarlino"});
            if (e.codice != 0 || e.uscita.isEmpty()) return false;
            // The search may list several windows, one per line; the geometry is asked of the
            // first. The result is kept outside the lambda for the check that follows the wait.
            geometria = desktop->esegui({"xdotool", "getwindowgeometry", e.uscita.section('\n', 0, 0)})
                            .uscita;
            return true;
        },
        avvioMs))
        << "nessun menu dopo Activate";
    EXPECT_TRUE(geometria.contains("Position: 600,300")) << geometria.toStdString();
}

// The tooltip's title and text.
std::pair<QString, QString> suggerimento(QDBusConnection& bus, const QString& servizio) {
    // Reads the ToolTip property: a structure with an icon name, an array of pictures, the title
    // and the text. Gives a pair of empty strings when the item does not answer.
    QDBusMessage m = QDBusMessage::createMethodCall(servizio, "/StatusNotifierItem",
                                                    "org.freedesktop.DBus.Properties", "Get");
    m << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const QDBusMessage r = bus.call(m, QDBus::Block, 5000);
    if (r.type() != QDBusMessage::ReplyMessage) return {};
    const QDBusArgument a = qvariant_cast<QDBusArgument>(
        qvariant_cast<QDBusVariant>(r.arguments().at(0)).variant());
    QString icona, titolo, testo;
    a.beginStructure();
    a >> icona;
    a.beginArray();
    // The pictures are not used, but they must be read through to reach the title and the text
    // behind them.
    while (!a.atEnd()) {
        int l = 0, h = 0;
        QByteArray dati;
        a.beginStructure();
        a >> l >> h >> dati;
        a.endStructure();
    }
    a.endArray();
    a >> titolo >> testo;
    a.endStructure();
    return {titolo, testo};
}

// A recording while a notification arrives, reading aloud off and the banner hidden: the
// menu and the tooltip tell that it runs, the file lists the notification, and its path is
// in the tooltip and the log at the end.
TEST_F(MenuDesktop, registrazione_elencaLaNotificaEDiceDoveSta) {
    registraVassoio();
    avviaCiarlino();
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));
    clic(apriMenu().trova("Registra diagnostica (25 secondi)"));
    // The entry's label changes while the recording runs, so just its beginning is compared, on a
    // menu read anew at every try.
    const auto inCorso = [&] {
        for (const VoceMenu& v : apriMenu().figli)
            if (v.etichetta().startsWith("Registrazione in corso… (")) return true;
        return false;
    };
    ASSERT_TRUE(aspetta(inCorso)) << "il menu non dice che la registrazione è in corso";
    EXPECT_TRUE(suggerimento(*bus, vassoio.voci_.value(0)).second.startsWith("Registrazione in corso… ("));

    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Ciao"}).codice, 0);
    ASSERT_TRUE(attendiRiga("banner spostato fuori schermo: false, chiuso: true")) << log().toStdString();
    const QString file = desktop->casa() + "/Downloads/Ciarlino-diagnostica.txt";
    // The recording itself lasts 25 s, and the wait of 40 s leaves room for a slow machine.
    ASSERT_TRUE(attendiRiga("registrazione salvata: " + file, 40000)) << log().toStdString();
    const QString registrazione = test::leggiFile(file);
    // The time depends on when the notification came, so the pattern accepts any with one decimal.
    // The line breaks at both ends make sure that this is the whole entry.
    EXPECT_TRUE(registrazione.contains(
        QRegularExpression(R"(\na \d+\.\d s: app \["Messaggi"\], titolo \["Tizio"\], banner chiuso: true\n)")))
        << registrazione.toStdString();
    EXPECT_TRUE(registrazione.endsWith("Fine registrazione. Blocchi distinti: 0"))
        << registrazione.toStdString();
    EXPECT_TRUE(aspetta([&] {
        // The tooltip changes from the running text to the saved path, and the menu entry below
        // goes back to its idle label.
        return suggerimento(*bus, vassoio.voci_.value(0)).second == "Registrazione salvata: " + file;
    }));
    EXPECT_NE(apriMenu().trova("Registra diagnostica (25 secondi)"), nullptr);
}

TEST_F(MenuDesktop, secondoAvvio_esceELaPrimaMostraLeImpostazioni) {
    registraVassoio();
    QProcess& prima = avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));
    // Establishes that the settings window is closed, so its appearance further down is the doing
    // of the second launch.
    ASSERT_FALSE(finestraVisibile(*desktop, titoloImpostazioni));

    // Runs to its end: the second program must hand over and exit with 0 within 15 s, while the
    // first keeps running.
    const Esito seconda = desktop->esegui({eseguibile}, 15000);
    EXPECT_EQ(seconda.codice, 0) << seconda.uscita.toStdString();
    EXPECT_TRUE(aspetta([&] { return finestraVisibile(*desktop, titoloImpostazioni); }, avvioMs));
    // The second launch started no watcher of its own.
    EXPECT_EQ(log().count("Ciarlino avviata"), 1);
    EXPECT_EQ(prima.state(), QProcess::Running);
}

TEST_F(MenuDesktop, dunstInPausa_nienteAnimatoPoiDiNuovo) {
    registraVassoio();
    // Paused before the program starts: it reads the state when it connects (its
    // change signal is caught from then on, as the resume below shows).
    ASSERT_EQ(desktop->esegui({"dunstctl", "set-paused", "true"}).codice, 0);
    avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "normale"}).codice, 0);
    ASSERT_EQ(
        desktop->esegui({"notify-send", "-u", "critical", "-a", "Messaggi", "Caio", "critica"})
            .codice,
        0);
    // Both notifications must have been held back, the critical one too, before the absence of a
    // scene means anything: checked earlier, it would pass simply because nothing had arrived yet.
    EXPECT_TRUE(aspetta([&] { return log().count("non disturbare: ") == 2; }))
        << log().toStdString();
    EXPECT_FALSE(log().contains("animazione: "));
    EXPECT_FALSE(log().contains("NOTIFICA letta"));

    ASSERT_EQ(desktop->esegui({"dunstctl", "set-paused", "false"}).codice, 0);
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Sempronio", "dopo"}).codice, 0);
    EXPECT_TRUE(attendiRiga("NOTIFICA letta: [\"Sempronio\", \"dopo\"]")) << log().toStdString();
    EXPECT_TRUE(attendiRiga("animazione: "));
    // Still the two from the pause: the notification after it was played and not held back.
    EXPECT_EQ(log().count("non disturbare: "), 2);
}

// Counts the program's windows on the screen, one id per line of output. xdotool exits with an
// error when it finds none, so 0 stands both for "no window" and for a failed command.
int finestreVisibili(const Desktop& d) {
    const Esito e = d.esegui({"xdotool", "search", "--onlyvisible", "--classname", "ciarlino"});
    return e.codice == 0 ? int(e.uscita.split('\n', Qt::SkipEmptyParts).size()) : 0;
}

TEST_F(MenuDesktop, sceltaPerApp_personaggioDellApp) {
    registraVassoio();
    // "Messaggi" has its own character, while "predefinito" sends "Posta" back to the general
    // choice: the first must play gatto and the second panda.
    avviaCiarlino(
        "{\"logDiagnostico\": true, \"personaggiPerApp\": {\"Messaggi\": \"gatto\", "
        "\"Posta\": \"predefinito\"}, \"personaggio\": \"panda\"}");
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Ciao"}).codice, 0);
    EXPECT_TRUE(attendiRiga("animazione: gatto")) << log().toStdString();
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Caio", "Ciao"}).codice, 0);
    EXPECT_TRUE(attendiRiga("animazione: panda")) << log().toStdString();
    // Both apps are remembered for the settings window.
    EXPECT_TRUE(aspetta([&] {
        return impostazioni().value("appViste").toVariant().toStringList() ==
               QStringList({"Messaggi", "Posta"});
    })) << test::leggiFile(percorsoImpostazioni()).toStdString();
}

TEST_F(MenuDesktop, secondaNotifica_sostituisceLaPrimaPoiNessunaFinestra) {
    registraVassoio();
    avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Prima"}).codice, 0);
    ASSERT_TRUE(attendiRiga("animazione: "));
    // Waits until the first overlay is on the screen, so that the second notification really
    // interrupts a scene.
    ASSERT_TRUE(aspetta([&] { return finestreVisibili(*desktop) == 1; }, avvioMs));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Caio", "Seconda"}).codice, 0);
    ASSERT_TRUE(aspetta([&] { return log().count("animazione: ") == 2; })) << log().toStdString();
    // The first is gone before the second shows: one overlay only.
    EXPECT_TRUE(aspetta([&] { return finestreVisibili(*desktop) == 1; }, avvioMs));
    // After the scene the overlay is gone.
    EXPECT_TRUE(aspetta([&] { return finestreVisibili(*desktop) == 0; }, 30000));
}

// A speech service that takes every connection and reads what it is sent, and never
// answers (as speech-dispatcher does on a machine whose audio hangs).
class ServizioVoceMuto final {
public:
    // Opens the socket at this path and starts accepting. `pronto_` becomes true only if every
    // step worked; otherwise no thread is started and the destructor has just the socket to close,
    // if there is one.
    explicit ServizioVoceMuto(const QString& percorso) : percorso_(QFile::encodeName(percorso)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds into a zeroed structure, so the path
        // stays terminated. A path that does not fit would be cut short; the size check below
        // refuses it before anything is bound.
        std::strncpy(a.sun_path, percorso_.constData(), sizeof(a.sun_path) - 1);
        pronto_ = fd_ >= 0 && std::size_t(percorso_.size()) < sizeof(a.sun_path) &&
                  ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
                  ::listen(fd_, 16) == 0;
        if (!pronto_) return;
        // One thread accepts connections and starts a reader for each, so that a client's writes
        // are taken in and it waits for an answer instead of blocking on a full socket.
        accetta_ = std::thread([this] {
            for (;;) {
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                std::lock_guard blocco(mutex_);
                // A connection accepted while the destructor runs comes too late for its round of
                // shutdowns. It is closed here, because a reader started for it would not be woken
                // and joining that reader could hang.
                if (chiuso_) {
                    ::close(c);
                    return;
                }
                connessioni_.push_back(c);
                // Reads and throws away until the client hangs up or the destructor shuts the
                // connection down. It does not close the descriptor: that number is still listed
                // in `connessioni_` and could otherwise be reused for something else before the
                // destructor gets to it.
                lettori_.emplace_back([c] {
                    char buf[512];
                    while (::read(c, buf, sizeof buf) > 0) {
                    }
                });
            }
        });
    }
    ~ServizioVoceMuto() {
        {
            // The lock is held just for marking the end and waking the readers. It must be
            // released before the joins below, because the accepting thread takes the same lock
            // and could not finish.
            std::lock_guard blocco(mutex_);
            chiuso_ = true;
            for (int c : connessioni_) ::shutdown(c, SHUT_RDWR);
        }
        // Wakes the accepting thread, whose accept4 then fails. That thread is joined first, so
        // `lettori_` no longer grows when the readers are joined without the lock. Descriptors are
        // closed after all threads have ended, and the socket's file is removed last.
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        if (accetta_.joinable()) accetta_.join();
        for (auto& t : lettori_) t.join();
        for (int c : connessioni_) ::close(c);
        if (fd_ >= 0) ::close(fd_);
        ::unlink(percorso_.constData());
    }
    Q_DISABLE_COPY_MOVE(ServizioVoceMuto)

    bool pronto() const { return pronto_; }
    // How many connections were ever taken, including those the client has closed since: entries
    // are not removed.
    std::size_t connessioni() const {
        std::lock_guard blocco(mutex_);
        return connessioni_.size();
    }

private:
    QByteArray percorso_;
    int fd_ = -1;
    bool pronto_ = false;
    // Guards `chiuso_`, `connessioni_` and `lettori_` between the accepting thread and the test's
    // own. It is mutable so that the const counter can lock it.
    mutable std::mutex mutex_;
    bool chiuso_ = false;
    std::vector<int> connessioni_;
    std::thread accetta_;
    std::vector<std::thread> lettori_;
};

TEST_F(MenuDesktop, voceCheNonRisponde_scenaBreveEUscitaImmediata) {
    const QString presa = desktop->cartella() + "/voce-muta.sock";
    ServizioVoceMuto servizio(presa);
    ASSERT_TRUE(servizio.pronto());
    // Set before the launch: SPEECHD_ADDRESS tells speech-dispatcher's client library where to
    // connect, here to the service that does not answer.
    variabili.insert("SPEECHD_ADDRESS", "unix_socket:" + presa);
    registraVassoio();
    QProcess& ciarlino =
        avviaCiarlino("{\"logDiagnostico\": true, \"leggiAVoce\": true, \"grafica3D\": false}");
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));

    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Ciao"}).codice, 0);
    ASSERT_TRUE(attendiRiga("animazione: "));
    QElapsedTimer scena;
    // Started when the log announces the scene, so the measured time also includes the wait for
    // its window to appear.
    scena.start();
    ASSERT_TRUE(aspetta([&] { return finestreVisibili(*desktop) == 1; }, avvioMs));
    ASSERT_TRUE(aspetta([&] { return finestreVisibili(*desktop) == 0; }, 40000));
    const qint64 durata = scena.elapsed();
    std::cout << "[ misura ] scena con la voce che non risponde: " << durata << " ms\n";
    // Without voice this scene lasts 6.45 s; the voice is given up 1.6 s after the text.
    EXPECT_LT(durata, 11000);
    // Proves that the voice did reach the silent service; without it, a short scene could mean
    // that no speech was attempted.
    EXPECT_GE(servizio.connessioni(), 1u) << "the voice never tried the service";
    EXPECT_EQ(log().count("voce: nessuna risposta in tempo, la scena prosegue senza voce"), 1)
        << log().toStdString();

    // A second scene, then quit while the engine still waits for the service.
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Caio", "Ancora"}).codice, 0);
    ASSERT_TRUE(aspetta([&] { return log().count("animazione: ") == 2; }));
    QElapsedTimer uscita;
    // Started before the menu is read, so the limit of one second covers opening the menu, the
    // click and the exit. The wait itself allows ten, so that a slow exit is still measured and
    // printed.
    uscita.start();
    clic(apriMenu().trova("Esci"));
    EXPECT_TRUE(ciarlino.waitForFinished(10000));
    const qint64 msUscita = uscita.elapsed();
    std::cout << "[ misura ] uscita con la voce che non risponde: " << msUscita << " ms\n";
    EXPECT_LT(msUscita, 1000);
    EXPECT_EQ(ciarlino.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ciarlino.exitCode(), 0) << ciarlino.readAll().toStdString();
    // The name is free: the next launch is the instance.
    EXPECT_FALSE(bus->interface()->isServiceRegistered("it.ciarlino.Ciarlino").value());
}

TEST_F(MenuDesktop, ondataDiMilleNotifiche_lUltimaSiVedeEPoiQuiete) {
    senzaControlloPerdite = true;  // 3D scenes
    registraVassoio();
    QProcess& ciarlino = avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));
    // A 3D scene is playing when the flood starts.
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Prima"}).codice, 0);
    ASSERT_TRUE(attendiRiga("animazione: "));

    // The daemon drowns in the flood: it answers none of it (stopped, by its pid, and
    // resumed whatever happens below).
    const uint pidDemone =
        bus->interface()->servicePid(QStringLiteral("org.freedesktop.Notifications")).value();
    ASSERT_GT(pidDemone, 0u);
    ASSERT_EQ(::kill(pid_t(pidDemone), SIGSTOP), 0);
    // Resumes the daemon when the test function is left, also by a failed assertion; a stopped
    // process would not act on a termination request. The SIGCONT sent again after the flood has
    // been measured does no harm to a process that is already running.
    struct Riprendi {
        pid_t pid;
        ~Riprendi() { ::kill(pid, SIGCONT); }
    } riprendi{pid_t(pidDemone)};

    // 1,000 calls in 10 s, sent as an application does, without waiting for the answers.
    QElapsedTimer tempo;
    tempo.start();
    constexpr int quante = 1000;
    for (int i = 0; i < quante; ++i) {
        // Call number i is not sent before i × 10 ms, so the last one, 999, leaves at about 9.99
        // s. Catching up with the clock instead of sleeping a fixed time keeps delays from adding
        // up, and the events processed meanwhile let Qt handle its pending calls.
        while (tempo.elapsed() < i * 10) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                        "/org/freedesktop/Notifications",
                                                        "org.freedesktop.Notifications", "Notify");
        // The arguments in the order Notify has them: app, id to replace (0 for none), icon,
        // title, body, actions, hints and a timeout of -1, which leaves it to the server. The
        // types must match as well, hence the 0u.
        m << QStringLiteral("Ondata") << 0u << QString() << QStringLiteral("Ondata %1").arg(i)
          << QStringLiteral("corpo") << QStringList() << QVariantMap() << -1;
        // The daemon is stopped and cannot answer for now, so the reply is allowed two minutes.
        bus->asyncCall(m, 120000);
    }
    const qint64 fineOndata = tempo.elapsed();
    // The count starts at 0, so the last of the thousand is "Ondata 999".
    const QString ultima =
        QStringLiteral("NOTIFICA letta: [\"Ondata %1\", \"corpo\"]").arg(quante - 1);
    EXPECT_TRUE(attendiRiga(ultima, 15000)) << "the last notification was never played";
    const qint64 lettaDopo = tempo.elapsed() - fineOndata;
    // Idle again after the last one's scene (a 3D scene of a one-word body: 6.5 s) and the
    // one catch-up scene of what the flood cut short (its longest reading: under 13 s): the
    // catch-up is told in the log, its window shows, then none is left.
    EXPECT_TRUE(attendiRiga("arretrate: ", 20000)) << "no catch-up scene after the flood";
    // First a window must be there, then none: waiting for zero alone could be satisfied in the
    // gap before the catch-up scene opens.
    EXPECT_TRUE(aspetta([&] { return finestreVisibili(*desktop) > 0; }, 5000));
    EXPECT_TRUE(aspetta([&] { return finestreVisibili(*desktop) == 0; }, 20000));
    const qint64 quieteDopo = tempo.elapsed() - fineOndata;
    std::cout << "[ misura ] ondata di " << quante << " in " << fineOndata
              << " ms: " << log().count("NOTIFICA letta: [\"Ondata") << " lette, l'ultima "
              << lettaDopo << " ms dopo, nessuna scena " << quieteDopo << " ms dopo\n";
    // The last scene takes 6.5 s and the catch-up scene less than 13 s, together under 19.5 s; the
    // limit of 22 s leaves the rest for a slow machine.
    EXPECT_LT(quieteDopo - lettaDopo, 22000);
    EXPECT_EQ(log().count("arretrate: "), 1) << "one catch-up scene after the flood";

    // The daemon catches up and answers every call: that plays nothing of the flood again.
    // A marker read after it finds no other line of the flood after its last one.
    ::kill(pid_t(pidDemone), SIGCONT);
    // The daemon has the whole flood to answer before it gets to this one, so the command is given
    // two minutes.
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Prova", "Marcatore", "fine"}, 120000).codice,
              0);
    ASSERT_TRUE(attendiRiga("NOTIFICA letta: [\"Marcatore\", \"fine\"]"));
    const QString tutto = log();
    // Everything logged after the flood's last line. Lines of the flood before it are expected;
    // one behind it would mean that an answer was played as a new notification.
    const QString dopo = tutto.mid(tutto.indexOf(ultima) + ultima.size());
    EXPECT_FALSE(dopo.contains("NOTIFICA letta: [\"Ondata")) << dopo.left(2000).toStdString();
    EXPECT_EQ(ciarlino.state(), QProcess::Running);
}

TEST_F(MenuDesktop, serverXChiusoDopoUnaScena3D_esceConUnoEIFileIntatti) {
    registraVassoio();
    // The app that will notify is already listed in "appViste", so the scene adds nothing to the
    // settings, and the file can be compared byte for byte at the end.
    const QByteArray impostazioni =
        "{\"logDiagnostico\": true, \"personaggio\": \"gatto\", \"appViste\": [\"Messaggi\"]}";
    QProcess& ciarlino = avviaCiarlino(impostazioni);
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Ciao"}).codice, 0);
    ASSERT_TRUE(attendiRiga("animazione: gatto"));
    ASSERT_TRUE(aspetta([&] { return finestreVisibili(*desktop) == 1; }, avvioMs));
    ASSERT_TRUE(aspetta([&] { return finestreVisibili(*desktop) == 0; }, 30000));
    // Taken after the scene is over. The log after the exit must begin with exactly this text:
    // lines may be added, but none lost or changed.
    const QString logPrima = log();

    // The X server goes away, by its pid.
    const qint64 pidX = test::leggiFile(desktop->cartella() + "/pid/Xvfb").trimmed().toLongLong();
    ASSERT_GT(pidX, 0);
    ASSERT_EQ(::kill(pid_t(pidX), SIGTERM), 0);
    ASSERT_TRUE(ciarlino.waitForFinished(15000));
    const QString uscita = QString::fromUtf8(ciarlino.readAll());
    // The program has to notice the lost display and leave with code 1. Being killed by a signal
    // would not count as a normal exit.
    EXPECT_EQ(ciarlino.exitStatus(), QProcess::NormalExit) << uscita.toStdString();
    EXPECT_EQ(ciarlino.exitCode(), 1) << uscita.toStdString();
    // Words found in the reports of the sanitizers and of a crash: a faulty shutdown that still
    // ended with code 1 shows up here.
    for (const char* guasto : {"AddressSanitizer", "LeakSanitizer", "runtime error", "SEGV"})
        EXPECT_FALSE(uscita.contains(guasto)) << uscita.toStdString();
    EXPECT_EQ(test::leggiFile(percorsoImpostazioni()).toUtf8(), impostazioni);
    EXPECT_TRUE(log().startsWith(logPrima));
}

// The same desktop with another notification daemon. The tests of the base fixture are not
// repeated for it.
class MenuDesktopXfce : public MenuDesktop {
protected:
    const char* demone() const override { return "xfce4-notifyd"; }
};

// xfce4-notifyd in do-not-disturb (measured, 0.7): only critical notifications show a banner.
TEST_F(MenuDesktopXfce, nonDisturbare_soloLeCritiche) {
    // Needed by this test alone, so it is checked here and not in SetUp.
    if (QStandardPaths::findExecutable("xfconf-query").isEmpty())
        GTEST_SKIP() << "manca xfconf-query";
    registraVassoio();
    avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    // The options -n and -t create the setting with its type, as it may not exist yet. The later
    // call that switches it off finds it there and needs just the value.
    ASSERT_EQ(desktop
                  ->esegui({"xfconf-query", "-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-n",
                            "-t", "bool", "-s", "true"})
                  .codice,
              0);
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "normale"}).codice, 0);
    // Waits until the normal notification has been held back, before sending the critical one that
    // must be played.
    ASSERT_TRUE(attendiRiga("non disturbare: ")) << log().toStdString();
    ASSERT_EQ(
        desktop->esegui({"notify-send", "-u", "critical", "-a", "Messaggi", "Caio", "critica"})
            .codice,
        0);
    EXPECT_TRUE(attendiRiga("NOTIFICA letta: [\"Caio\", \"critica\"]")) << log().toStdString();
    EXPECT_FALSE(log().contains("NOTIFICA letta: [\"Tizio\""));

    ASSERT_EQ(desktop
                  ->esegui({"xfconf-query", "-c", "xfce4-notifyd", "-p", "/do-not-disturb", "-s",
                            "false"})
                  .codice,
              0);
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Sempronio", "dopo"}).codice, 0);
    EXPECT_TRUE(attendiRiga("NOTIFICA letta: [\"Sempronio\", \"dopo\"]")) << log().toStdString();
    // One line for "Tizio" alone: neither the critical notification nor the one after the mode was
    // switched off may add another.
    EXPECT_EQ(log().count("non disturbare: "), 1);
}

// The bubble's inside on a 1280 × 800 screen while the character talks.
const QPoint puntoFumetto(1060, 74);

TEST_F(MenuDesktop, finestraASchermoIntero_scenaSopra) {
    for (const char* programma : {"xmessage", "wmctrl", "import"}) {
        if (QStandardPaths::findExecutable(programma).isEmpty())
            GTEST_SKIP() << programma << " manca: scripts/installa-dipendenze.sh lo installa";
    }
    registraVassoio();
    avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    // Background and text share one dark colour, so a near-white pixel in the screenshot cannot
    // come from this window.
    processi.push_back(desktop->lancia({"xmessage", "-name", "schermointero", "-bg", "#203040",
                                        "-fg", "#203040", "schermo intero"}));
    // Both steps are repeated together: wmctrl fails until the window exists, and the geometry
    // shows when the window manager has really made it fill the screen.
    ASSERT_TRUE(aspetta(
        [&] {
            return desktop->esegui({"wmctrl", "-r", "schermointero", "-b", "add,fullscreen"})
                           .codice == 0 &&
                   desktop->esegui({"xwininfo", "-name", "schermointero"})
                       .uscita.contains("-geometry 1280x800+0+0");
        },
        avvioMs));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Sopra a tutto"}).codice,
              0);
    ASSERT_TRUE(attendiRiga("animazione: "));
    const QString foto = desktop->cartella() + "/schermointero.png";
    // New screenshots are taken until the point inside the bubble is nearly white, more than 245
    // in every channel, because the bubble is not there as soon as the log announces the scene.
    EXPECT_TRUE(aspetta(
        [&] {
            if (desktop->esegui({"import", "-window", "root", foto}).codice != 0) return false;
            const QColor c = QImage(foto).pixelColor(puntoFumetto);
            return c.red() > 245 && c.green() > 245 && c.blue() > 245;
        },
        avvioMs))
        << "il fumetto non si vede sopra la finestra a schermo intero";
    // To look at it: CIARLINO_FOTO=/tmp/x.png
    if (qEnvironmentVariableIsSet("CIARLINO_FOTO"))
        QFile::copy(foto, qEnvironmentVariable("CIARLINO_FOTO"));
}

// How many banners dunst shows now. A failed command gives -1, which equals no expected count.
int bannerMostrati(const Desktop& d) {
    const Esito e = d.esegui({"dunstctl", "count", "displayed"});
    return e.codice == 0 ? e.uscita.toInt() : -1;
}

// The command line: help, version and mistakes reach no running instance and need no
// display; without a display the program says so in one line.
TEST_F(MenuDesktop, rigaDiComando_aiutoVersioneErroriSenzaToccareLIstanza) {
    // Runs the program to its end with these arguments and returns the exit code with stdout and
    // stderr apart, since the tests check which of the two a message goes to. The code is -1 if
    // the program did not exit normally. Without DISPLAY it runs as if outside a desktop.
    const auto lanciaCon = [&](const QStringList& argomenti, bool conDisplay) {
        QProcess p;
        QProcessEnvironment ambiente = desktop->ambiente();
        if (!conDisplay) ambiente.remove("DISPLAY");
        p.setProcessEnvironment(ambiente);
        p.start(eseguibile, argomenti);
        EXPECT_TRUE(p.waitForFinished(avvioMs));
        struct {
            int codice;
            QString uscita, errori;
        } r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
        return r;
    };
    // No instance yet.
    for (const bool conDisplay : {false, true}) {
        SCOPED_TRACE(conDisplay);
        auto aiuto = lanciaCon({"--help"}, conDisplay);
        EXPECT_EQ(aiuto.codice, 0);
        EXPECT_TRUE(aiuto.uscita.startsWith("Uso: ciarlino [opzione]\n"))
            << aiuto.uscita.toStdString();
        EXPECT_TRUE(aiuto.uscita.contains("--pausa <MINUTI>"));
        auto versione = lanciaCon({"--version"}, conDisplay);
        EXPECT_EQ(versione.codice, 0);
        EXPECT_EQ(versione.uscita, "Ciarlino 0.1\n");
        auto errore = lanciaCon({"--frobnicate"}, conDisplay);
        // A mistake on the command line gives code 2 and its message on stderr, with stdout left
        // empty for whoever reads the output.
        EXPECT_EQ(errore.codice, 2);
        EXPECT_TRUE(errore.uscita.isEmpty());
        EXPECT_TRUE(errore.errori.startsWith("ciarlino: Opzione sconosciuta: --frobnicate\nUso: "))
            << errore.errori.toStdString();
    }
    auto senzaDisplay = lanciaCon({}, false);
    EXPECT_EQ(senzaDisplay.codice, 1);
    EXPECT_EQ(
        senzaDisplay.errori,
        "Ciarlino ha bisogno di un display X: DISPLAY non è impostata (avvialo dal desktop).\n");

    // With an instance running: it is not touched.
    registraVassoio();
    QProcess& prima = avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));
    // Two requests for information and two mistakes: "--pausa" is a known option, but 0 minutes is
    // refused. None of them may open a window, write a pause or start a second instance, as
    // checked after the loop.
    for (const QStringList& argomenti :
         {QStringList{"--help"}, QStringList{"--version"}, QStringList{"--frobnicate"},
          QStringList{"--pausa", "0"}}) {
        SCOPED_TRACE(argomenti.join(' ').toStdString());
        const auto r = lanciaCon(argomenti, true);
        EXPECT_EQ(r.codice,
                  argomenti.first() == "--help" || argomenti.first() == "--version" ? 0 : 2);
    }
    EXPECT_EQ(log().count("Ciarlino avviata"), 1);
    EXPECT_FALSE(finestraVisibile(*desktop, titoloImpostazioni));
    EXPECT_FALSE(impostazioni().contains("pausaFino"));
    EXPECT_EQ(prima.state(), QProcess::Running);

    // The commands that are for it, as the desktop entry's actions send them.
    EXPECT_EQ(lanciaCon({"--prova"}, true).codice, 0);
    EXPECT_TRUE(attendiRiga("animazione: dino")) << log().toStdString();
    EXPECT_EQ(lanciaCon({"--impostazioni"}, true).codice, 0);
    EXPECT_TRUE(aspetta([&] { return finestraVisibile(*desktop, titoloImpostazioni); }, avvioMs));
    EXPECT_EQ(log().count("Ciarlino avviata"), 1);
}

TEST_F(MenuDesktop, appSilenziata_nienteScenaEIlBannerResta) {
    registraVassoio();
    avviaCiarlino("{\"logDiagnostico\": true, \"appSilenziate\": [\"Chiacchiere\"]}");
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Chiacchiere", "Tizio", "bla bla"}).codice, 0);
    ASSERT_TRUE(attendiRiga("app silenziata: Chiacchiere")) << log().toStdString();
    EXPECT_FALSE(log().contains("animazione: "));
    // The silenced app's banner must still be on the screen, because no scene takes its place.
    EXPECT_TRUE(aspetta([&] { return bannerMostrati(*desktop) == 1; })) << bannerMostrati(*desktop);

    // Another app plays, and its banner goes.
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Caio", "Ciao"}).codice, 0);
    EXPECT_TRUE(attendiRiga("animazione: ")) << log().toStdString();
    // Still one, and that is the silenced app's: the banner of "Posta" has been closed for its
    // scene. The log line counted next confirms that a single banner was handled.
    EXPECT_TRUE(aspetta([&] { return bannerMostrati(*desktop) == 1; }));
    EXPECT_TRUE(aspetta([&] { return log().count("banner spostato fuori schermo") == 1; }))
        << log().toStdString();
}

TEST_F(MenuDesktop, pausaDalMenu_nienteScenaPoiRiprendi) {
    registraVassoio();
    avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));
    const QImage prima = icona();
    VoceMenu menu = apriMenu();
    ASSERT_NE(menu.trova("Pausa"), nullptr);
    // Found inside the "Pausa" submenu, since the search goes through all levels.
    clic(menu.trova("15 minuti"));
    ASSERT_TRUE(attendiRiga("pausa fino alle ")) << log().toStdString();
    EXPECT_TRUE(impostazioni().contains("pausaFino"));
    EXPECT_TRUE(aspetta([&] { return icona() != prima; })) << "l'icona non mostra la pausa";
    icona().save(desktop->cartella() + "/icona-pausa.png");

    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Tizio", "in pausa"}).codice, 0);
    // The check that no scene played comes after this line, when the notification is known to have
    // been handled.
    ASSERT_TRUE(attendiRiga("notifica lasciata al sistema")) << log().toStdString();
    EXPECT_FALSE(log().contains("animazione: "));
    EXPECT_TRUE(aspetta([&] { return bannerMostrati(*desktop) == 1; })) << bannerMostrati(*desktop);

    menu = apriMenu();
    ASSERT_NE(menu.trova("Riprendi"), nullptr);
    // An entry without "visible" is shown, by the rules of DBusMenu, so the default is `true`.
    EXPECT_TRUE(menu.trova("Riprendi")->proprieta.value("visible", true).toBool());
    clic(menu.trova("Riprendi"));
    ASSERT_TRUE(attendiRiga("pausa finita")) << log().toStdString();
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Caio", "dopo"}).codice, 0);
    EXPECT_TRUE(attendiRiga("animazione: ")) << log().toStdString();
}

// A pause given on the command line to the running instance ends by itself.
TEST_F(MenuDesktop, pausaDallaRigaDiComando_finisceDaSola) {
    registraVassoio();
    avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    // One minute. This call ends as soon as the request is delivered, while the pause goes on in
    // the running instance.
    ASSERT_EQ(desktop->esegui({eseguibile, "--pausa", "1"}, avvioMs).codice, 0);
    ASSERT_TRUE(attendiRiga("pausa fino alle ")) << log().toStdString();
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Tizio", "in pausa"}).codice, 0);
    ASSERT_TRUE(attendiRiga("notifica lasciata al sistema")) << log().toStdString();
    EXPECT_FALSE(log().contains("animazione: "));
    // The pause takes 60 s to run out, and 15 s more are allowed for slowness.
    ASSERT_TRUE(attendiRiga("pausa finita", 75000)) << log().toStdString();
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Caio", "dopo"}).codice, 0);
    EXPECT_TRUE(attendiRiga("animazione: ")) << log().toStdString();
}

TEST_F(MenuDesktop, ultimeNotifiche_elencateERiviste) {
    registraVassoio();
    avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    ASSERT_TRUE(aspetta([&] { return !vassoio.voci_.isEmpty(); }, avvioMs));
    EXPECT_NE(apriMenu().trova("Nessuna notifica"), nullptr);
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Prima"}).codice, 0);
    ASSERT_TRUE(attendiRiga("animazione: "));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Caio & C.", "Seconda"}).codice, 0);
    ASSERT_TRUE(aspetta([&] { return log().count("animazione: ") == 2; })) << log().toStdString();

    const VoceMenu menu = apriMenu();
    const VoceMenu* ultime = menu.trova("Ultime notifiche");
    ASSERT_NE(ultime, nullptr);
    QStringList righe;
    for (const VoceMenu& v : ultime->figli) righe << (v.separatore() ? "-" : v.etichetta());
    // Two notifications, a separator and "Svuota". The latest comes first, so row 0 is "Posta" and
    // row 1 "Messaggi", each starting with its time.
    ASSERT_EQ(righe.size(), 4) << righe.join('|').toStdString();
    static const QRegularExpression ora(QStringLiteral("^\\d\\d:\\d\\d · "));
    EXPECT_TRUE(ora.match(righe[0]).hasMatch()) << righe[0].toStdString();
    // The tray shows the ampersand as it stands (Qt 6.4's DBusMenu makes the menu's "&&"
    // a mnemonic on "&", which still reads "&").
    EXPECT_TRUE(righe[0].endsWith("Posta — Caio & C.") || righe[0].endsWith("Posta — Caio _& C."))
        << righe[0].toStdString();
    EXPECT_TRUE(righe[1].endsWith("Messaggi — Tizio")) << righe[1].toStdString();
    EXPECT_EQ(righe.mid(2), QStringList({"-", "Svuota"}));

    // Row 1 is the older notification. Clicking it plays it again, which makes the third scene in
    // the log. The pointer is valid because `menu` is still in scope.
    clic(&ultime->figli[1]);
    EXPECT_TRUE(aspetta([&] { return log().count("animazione: ") == 3; })) << log().toStdString();
    clic(apriMenu().trova("Svuota"));
    EXPECT_TRUE(aspetta([&] { return apriMenu().trova("Nessuna notifica") != nullptr; }));
    // Nothing of the list reached the settings file.
    EXPECT_FALSE(test::leggiFile(percorsoImpostazioni()).contains("Tizio"));
}

// The widest run of the bubble's white card on any row of a screenshot.
int biancoPiuLargo(const QImage& foto) {
    // Goes along each row counting neighbouring pixels that are nearly white in all three channels
    // and starts again from 0 at any other: for white, white, dark, white, white, white the result
    // is 3. Just the top 500 rows are looked at.
    int migliore = 0;
    for (int y = 0; y < std::min(foto.height(), 500); ++y) {
        int corsa = 0;
        for (int x = 0; x < foto.width(); ++x) {
            const QColor c = foto.pixelColor(x, y);
            corsa = c.red() > 245 && c.green() > 245 && c.blue() > 245 ? corsa + 1 : 0;
            migliore = std::max(migliore, corsa);
        }
    }
    return migliore;
}

TEST_F(MenuDesktop, dimensioneDoppia_fumettoLargoIlDoppio) {
    if (QStandardPaths::findExecutable("import").isEmpty()) GTEST_SKIP() << "manca import";
    registraVassoio();
    avviaCiarlino("{\"logDiagnostico\": true, \"grafica3D\": false}");
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    // The card once it has sprung in (wider than `almeno`) and stays as wide for three
    // pictures in a row (a slow machine can catch the spring's overshoot twice alike).
    const auto larghezzaDelFumetto = [&](const QString& nome, int almeno) {
        const QString foto = desktop->cartella() + "/" + nome + ".png";
        int larghezza = 0;
        int uguali = 0;
        aspetta(
            [&] {
                if (desktop->esegui({"import", "-window", "root", foto}).codice != 0) return false;
                const int l = biancoPiuLargo(QImage(foto));
                // Counts repeats of the same width, so two repeats are three equal pictures. The
                // widths 290, 296, 293, 293, 293 give 0, 0, 0, 1, 2 and end the wait with 293. A
                // width not above `almeno` resets the count, so a screen without the card does not
                // pass for a settled one.
                uguali = l > almeno && l == larghezza ? uguali + 1 : 0;
                larghezza = l;
                return uguali >= 2;
            },
            avvioMs);
        // The outcome of the wait is not reported: if the width does not settle in time, the last
        // one seen is returned and judged by the checks of the caller.
        return larghezza;
    };
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Giulia", "Ci vediamo alle 8"}).codice,
              0);
    ASSERT_TRUE(attendiRiga("animazione: "));
    const int normale = larghezzaDelFumetto("dimensione-100", 200);
    EXPECT_GE(normale, 285);
    EXPECT_LE(normale, 302);

    // The setting is read at the next scene.
    QJsonObject scelte = impostazioni();
    scelte.insert("dimensione", 200);
    ASSERT_TRUE(test::scriviFile(percorsoImpostazioni(), QJsonDocument(scelte).toJson()));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Caio", "Ci vediamo alle 9"}).codice,
              0);
    ASSERT_TRUE(aspetta([&] { return log().count("animazione: ") == 2; }));
    // The minimum is 400 this time, above the 302 allowed for the first card, so a picture that
    // still shows the first scene is not measured as the second.
    const int doppia = larghezzaDelFumetto("dimensione-200", 400);
    EXPECT_NEAR(doppia, 2 * normale, 6) << normale;
}

// A locked session (the screen saver of the desktop, on the private bus) plays nothing and
// leaves the banners to the system; after unlocking, one catch-up scene.
TEST_F(MenuDesktop, sessioneBloccata_nienteScenaPoiRiepilogo) {
    registraVassoio();
    SalvaschermoProva salvaschermo;
    // Signals are exported along with the slots, because the program learns of later changes from
    // ActiveChanged.
    ASSERT_TRUE(
        bus->registerObject("/org/freedesktop/ScreenSaver", &salvaschermo,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus->registerService("org.freedesktop.ScreenSaver"));
    // Locked before the program starts: it asks when it starts.
    salvaschermo.attivo = true;
    avviaCiarlino();
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    // The line break belongs to the search: the lines about held notifications also begin with
    // "sessione bloccata", but go on with a colon.
    ASSERT_TRUE(attendiRiga("sessione bloccata\n")) << log().toStdString();
    ASSERT_EQ(
        desktop->esegui({"notify-send", "-a", "Posta", "Tizio", "mentre era bloccato"}).codice, 0);
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Caio", "anche questa"}).codice, 0);
    ASSERT_TRUE(aspetta([&] {
        return log().count("sessione bloccata: notifica tenuta per dopo") == 2;
    })) << log().toStdString();
    EXPECT_FALSE(log().contains("animazione: "));
    EXPECT_TRUE(aspetta([&] { return bannerMostrati(*desktop) == 2; })) << bannerMostrati(*desktop);

    salvaschermo.imposta(false);
    EXPECT_TRUE(attendiRiga("sessione sbloccata")) << log().toStdString();
    // One scene names both senders, the latest first, and the count below confirms that they did
    // not get one each.
    EXPECT_TRUE(attendiRiga("arretrate: [\"Caio\", \"Tizio\"]")) << log().toStdString();
    EXPECT_TRUE(attendiRiga("animazione: ")) << log().toStdString();
    EXPECT_EQ(log().count("animazione: "), 1);

    // Locked again while nothing plays, then a notification: kept for later again.
    salvaschermo.imposta(true);
    // The second lock must be in the log before the next notification is sent, or that one could
    // still be played.
    ASSERT_TRUE(aspetta([&] { return log().count("sessione bloccata\n") == 2; }));
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Sempronio", "di nuovo"}).codice, 0);
    EXPECT_TRUE(aspetta([&] {
        return log().count("sessione bloccata: notifica tenuta per dopo") == 3;
    })) << log().toStdString();
    EXPECT_EQ(log().count("animazione: "), 1);
    bus->unregisterService("org.freedesktop.ScreenSaver");
}

// The notification's own icon in the bubble, from the icon theme and from raw pixels.
TEST_F(MenuDesktop, iconaDellaNotifica_temaEPixelNelFumetto) {
    for (const char* programma : {"import", "convert"})
        if (QStandardPaths::findExecutable(programma).isEmpty())
            GTEST_SKIP() << "manca " << programma;
    // hicolor is the theme that icon lookup falls back on, so an icon put there under the private
    // home is found by name whatever theme is set. It is saved before the launch.
    const QString cartellaIcone = desktop->casa() + "/.local/share/icons/hicolor/48x48/apps";
    ASSERT_TRUE(QDir().mkpath(cartellaIcone));
    QImage rossa(48, 48, QImage::Format_ARGB32);
    rossa.fill(QColor(0xe0, 0x30, 0x20));
    ASSERT_TRUE(rossa.save(cartellaIcone + "/prova-ciarlino.png"));
    registraVassoio();
    avviaCiarlino("{\"logDiagnostico\": true, \"grafica3D\": false}");
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    // The middle of the bubble's symbol with the flat figure on a 1280 × 800 screen.
    const QPoint simbolo(854, 43);
    // Takes screenshots until the pixel in the middle of the symbol satisfies `atteso`. The last
    // colour seen is kept, so that a failure can say what was there instead.
    const auto coloreDelSimbolo = [&](const QString& nome,
                                      const std::function<bool(QColor)>& atteso) {
        const QString foto = desktop->cartella() + "/" + nome + ".png";
        QColor visto;
        const bool ok = aspetta(
            [&] {
                if (desktop->esegui({"import", "-window", "root", foto}).codice != 0) return false;
                visto = QImage(foto).pixelColor(simbolo);
                return atteso(visto);
            },
            avvioMs);
        if (!ok) ADD_FAILURE() << nome.toStdString() << ": " << visto.name().toStdString();
    };
    ASSERT_EQ(
        desktop
            ->esegui({"notify-send", "-a", "Posta", "-i", "prova-ciarlino", "Giulia", "dal tema"})
            .codice,
        0);
    ASSERT_TRUE(attendiRiga("animazione: "));
    // The icon's colour is e0 30 20, that is 224, 48, 32. The bounds of 200 and 80 leave room for
    // scaling and blending.
    coloreDelSimbolo("icona-tema",
                     [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; });

    QStringList byte;
    // One pixel as red, green, blue and alpha: 20 40 e0 ff, an opaque blue. It is repeated 48 × 48
    // = 2304 times.
    for (int i = 0; i < 48 * 48; ++i) byte << "byte 0x20, byte 0x40, byte 0xe0, byte 0xff";
    // The raw picture as a hint in GVariant text: width, height, bytes per row (48 × 4 = 192),
    // alpha present, 8 bits per channel, 4 channels, then the bytes. The numbers must agree with
    // the data.
    const QString suggerimenti =
        "{'image-data': <(48, 48, 192, true, 8, 4, [" + byte.join(", ") + "])>}";
    ASSERT_EQ(desktop
                  ->esegui({"gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                            "--object-path", "/org/freedesktop/Notifications", "--method",
                            "org.freedesktop.Notifications.Notify", "Posta", "0", "", "Marco",
                            "dai pixel", "[]", suggerimenti, "5000"})
                  .codice,
              0);
    ASSERT_TRUE(aspetta([&] { return log().count("animazione: ") == 2; })) << log().toStdString();
    // The pixels sent are 32, 64, 224: blue passes 200, red stays under 80 and green under 100.
    // The red icon of the first scene would not pass.
    coloreDelSimbolo("icona-pixel",
                     [](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 100; });
}

// logind's LockedHint on a system bus of the test's own: locked, nothing plays; unlocked,
// what came is played.
TEST_F(MenuDesktop, logindBloccata_nienteScenaPoiLaNotifica) {
    QTemporaryDir cartella(desktop->cartella() + "/sistema-XXXXXX");
    const QString indirizzo = "unix:path=" + cartella.path() + "/bus";
    // An ordinary dbus-daemon with the session configuration, at an address in a folder of this
    // test. It takes the place of the system bus for the one program that is given this address.
    auto demone = desktop->lancia({"dbus-daemon", "--session", "--nofork", "--nosyslog",
                                   "--address=" + indirizzo});
    processi.push_back(std::move(demone));
    std::unique_ptr<QDBusConnection> sistema;
    ASSERT_TRUE(aspetta([&] {
        // The daemon may not be listening yet, so connecting is retried. The name must be released
        // first each time: connectToBus returns the existing connection of that name, which would
        // be the failed one.
        QDBusConnection::disconnectFromBus("prova-sistema");
        sistema = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(indirizzo, "prova-sistema"));
        return sistema->isConnected();
    }));
    SessioneLogind sessione;
    ManagerLogind manager;
    // The same object under two paths: "auto" and the session's own path, which GetSession gives
    // for the id "c1". The change signal comes from the second.
    for (const char* percorso :
         {"/org/freedesktop/login1/session/auto", "/org/freedesktop/login1/session/c1"})
        ASSERT_TRUE(sistema->registerObject(percorso, &sessione,
                                            QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(
        sistema->registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(sistema->registerService("org.freedesktop.login1"));

    registraVassoio();
    ASSERT_TRUE(test::scriviFile(percorsoImpostazioni(), "{\"logDiagnostico\": true}"));
    auto ciarlino = std::make_unique<QProcess>();
    QProcessEnvironment ambiente = desktop->ambiente();
    // libdbus looks for the system bus at this address when the variable is set. It goes to this
    // process only, so the other programs keep the desktop's environment.
    ambiente.insert("DBUS_SYSTEM_BUS_ADDRESS", indirizzo);
    ciarlino->setProcessEnvironment(ambiente);
    ciarlino->setProcessChannelMode(QProcess::MergedChannels);
    ciarlino->start(eseguibile, {});
    ciarlino->waitForStarted();
    processi.push_back(std::move(ciarlino));
    ASSERT_TRUE(attendiRiga("Ciarlino avviata"));
    // It has found the session once it follows its signal.
    ASSERT_TRUE(aspetta([&] {
        sessione.imposta(*sistema, true);
        return log().contains("sessione bloccata\n");
    })) << log().toStdString();
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Posta", "Tizio", "a schermo bloccato"}).codice,
              0);
    ASSERT_TRUE(attendiRiga("sessione bloccata: notifica tenuta per dopo")) << log().toStdString();
    EXPECT_FALSE(log().contains("animazione: "));

    sessione.imposta(*sistema, false);
    EXPECT_TRUE(attendiRiga("sessione sbloccata")) << log().toStdString();
    // A single notification was held, and after unlocking it must lead to a scene.
    EXPECT_TRUE(attendiRiga("animazione: ")) << log().toStdString();
    // The last process in the list is the program, as the bus daemon was added before it. It is
    // ended while its system bus still exists, and then the test's own connection is dropped.
    termina(*processi.back());
    sistema.reset();
    QDBusConnection::disconnectFromBus("prova-sistema");
}

}  // namespace
}  // namespace ciarlino

#include "test_menu_desktop.moc"
