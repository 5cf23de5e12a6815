// The settings window as a screen reader meets it: a private headless desktop
// with the desktop's accessibility bus (at-spi-bus-launcher), the window shown by
// a real program, and its tree read and driven over AT-SPI.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "supporto/desktop.h"
#include "supporto/supporto.h"

namespace {

// Address of one accessible object: the bus name of the program that owns it and the object's path
// there. AT-SPI sends it as a two-field structure, and GetChildren returns an array of them.
struct Riferimento {
    QString servizio;
    QDBusObjectPath percorso;
};

// Both operators must go through the fields in the same order, name and then path, because D-Bus
// matches structure fields by position. Qt also derives the type's signature by running this one.
QDBusArgument& operator<<(QDBusArgument& a, const Riferimento& r) {
    a.beginStructure();
    a << r.servizio << r.percorso;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Riferimento& r) {
    a.beginStructure();
    a >> r.servizio >> r.percorso;
    a.endStructure();
    return a;
}

}  // namespace

// The macro specialises a Qt template and has to stand at global scope, so the type and its
// operators are declared before namespace ciarlino opens.
Q_DECLARE_METATYPE(Riferimento)

namespace ciarlino {
namespace {

const QString finestraDiProva = QStringLiteral(CIARLINO_MOSTRA_IMPOSTAZIONI);
const QString lanciatoreAtspi = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// Conditions on real processes are checked every 50 ms, for 10 s unless told.
constexpr int attesaMs = 10000;
constexpr int passoMs = 50;

// A process started by the test, stopped by its pid when it goes.
class Processo final {
public:
    // Waits up to 5 s for the program to start and does not report the outcome; inVita() tells
    // whether it runs. Its standard output is dropped, while its errors appear among the test's
    // own.
    Processo(const QString& programma, const QStringList& argomenti,
             const QProcessEnvironment& ambiente) {
        p_.setProgram(programma);
        p_.setArguments(argomenti);
        p_.setProcessEnvironment(ambiente);
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.setStandardOutputFile(QProcess::nullDevice());
        p_.start();
        p_.waitForStarted(5000);
    }
    // Asks politely first and kills only after 5 s without an end, so leaving a scope can take up
    // to about 10 s. A process that has already ended costs nothing.
    ~Processo() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.terminate();
        if (!p_.waitForFinished(5000)) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    Q_DISABLE_COPY_MOVE(Processo)
    bool inVita() const { return p_.state() == QProcess::Running; }

private:
    QProcess p_;
};

// One element of the accessibility tree, as a screen reader sees it.
struct Elemento {
    // The role name as AT-SPI spells it, such as "check box" or "push button"; the checks compare
    // it as text.
    QString ruolo;
    QString nome;
    // Kept so that an element found in the tree can still be acted on over the bus, as premi()
    // does.
    Riferimento rif;
    QList<Elemento> figli;
};

// Blocking calls on the accessibility bus, each limited to 5 s. A failed call gives an empty value
// instead of an error, so a caller can keep polling while the program is still starting.
class Albero final {
public:
    explicit Albero(QDBusConnection bus) : bus_(std::move(bus)) {}

    // An empty list means either no children or a failed call. Converting the reply needs both
    // Riferimento and its list registered with Qt D-Bus beforehand.
    QList<Riferimento> figli(const Riferimento& r) const {
        QDBusMessage m = QDBusMessage::createMethodCall(r.servizio, r.percorso.path(),
                                                        "org.a11y.atspi.Accessible", "GetChildren");
        const QDBusReply<QList<Riferimento>> risposta = bus_.call(m, QDBus::Block, 5000);
        return risposta.isValid() ? risposta.value() : QList<Riferimento>{};
    }
    QString ruolo(const Riferimento& r) const {
        QDBusMessage m = QDBusMessage::createMethodCall(r.servizio, r.percorso.path(),
                                                        "org.a11y.atspi.Accessible", "GetRoleName");
        const QDBusReply<QString> risposta = bus_.call(m, QDBus::Block, 5000);
        return risposta.isValid() ? risposta.value() : QString();
    }
    // The name is a property, not a method, so it is read through Properties.Get. The reply wraps
    // it in a D-Bus variant, which is opened before the text is taken.
    QString nome(const Riferimento& r) const {
        QDBusMessage m = QDBusMessage::createMethodCall(r.servizio, r.percorso.path(),
                                                        "org.freedesktop.DBus.Properties", "Get");
        m << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
        const QDBusReply<QDBusVariant> risposta = bus_.call(m, QDBus::Block, 5000);
        return risposta.isValid() ? risposta.value().variant().toString() : QString();
    }
    // Reads depth first, with three calls for an element: role, name and children. Elements at
    // depth 20 are kept without their children, so a tree that refers back to itself still ends.
    Elemento leggi(const Riferimento& r, int profondita = 0) const {
        Elemento e{ruolo(r), nome(r), r, {}};
        if (profondita < 20)
            for (const Riferimento& f : figli(r)) e.figli << leggi(f, profondita + 1);
        return e;
    }
    // Runs action number 0, the element's first, and is true only if the call got through and the
    // program reported success.
    bool premi(const Riferimento& r) const {
        QDBusMessage m = QDBusMessage::createMethodCall(r.servizio, r.percorso.path(),
                                                        "org.a11y.atspi.Action", "DoAction");
        m << 0;
        const QDBusReply<bool> risposta = bus_.call(m, QDBus::Block, 5000);
        return risposta.isValid() && risposta.value();
    }

private:
    QDBusConnection bus_;
};

// Lists the element before its children, in tree order; the exact comparisons in the test rely on
// that order. The pointers lead into e, which must outlive the list and stay unchanged.
void raccogli(const Elemento& e, QList<const Elemento*>& tutti) {
    tutti << &e;
    for (const Elemento& f : e.figli) raccogli(f, tutti);
}

// Keeps tree order and repeated names, so the size of the result is also the number of elements
// with that role.
QStringList nomiConRuolo(const QList<const Elemento*>& tutti, const QString& ruolo) {
    QStringList nomi;
    for (const Elemento* e : tutti)
        if (e->ruolo == ruolo) nomi << e->nome;
    return nomi;
}

TEST(FinestraAtspi, screenReader_readsNamedSectionsAndControlsAndDrivesASwitch) {
    // Has to come before the first GetChildren reply is converted; without the list type too, that
    // reply would not become a QList.
    qDBusRegisterMetaType<Riferimento>();
    qDBusRegisterMetaType<QList<Riferimento>>();

    // The desktop may take up to a minute to start on a busy machine.
    test::Desktop desktop(QStringLiteral("dunst"), 60000);
    ASSERT_TRUE(desktop.avviato());
    QProcessEnvironment ambiente = desktop.ambiente();
    // The desktop turns off GTK's bridge; Qt reads the variable too.
    ambiente.remove("NO_AT_BRIDGE");
    // A named connection to the private desktop's bus, not the one of the session running the
    // test. The accessibility bus gets another name, since Qt identifies connections by it.
    QDBusConnection sessione = QDBusConnection::connectToBus(
        ambiente.value("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("sessione-atspi"));
    ASSERT_TRUE(sessione.isConnected());

    // The launcher keeps the screen-reader switch in GSettings: in memory here, as
    // the private desktop has no dconf.
    QProcessEnvironment ambienteLanciatore = ambiente;
    ambienteLanciatore.insert("GSETTINGS_BACKEND", "memory");
    Processo lanciatore(lanciatoreAtspi, {"--launch-immediately"}, ambienteLanciatore);
    QString indirizzo;
    // The service answers only once the launcher is up, so early calls may fail and are repeated
    // until an address arrives.
    ASSERT_TRUE(test::aspetta(
        [&] {
            const QDBusMessage m = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                                  "org.a11y.Bus", "GetAddress");
            const QDBusReply<QString> r = sessione.call(m, QDBus::Block, 2000);
            if (r.isValid()) indirizzo = r.value();
            return !indirizzo.isEmpty();
        },
        attesaMs, passoMs));
    QDBusConnection accessibilita =
        QDBusConnection::connectToBus(indirizzo, QStringLiteral("bus-atspi"));
    ASSERT_TRUE(accessibilita.isConnected());
    Albero albero(accessibilita);

    // What a screen reader does when it starts: it tells the desktop, and the
    // toolkits then expose their windows.
    {
        QDBusMessage m = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                        "org.freedesktop.DBus.Properties", "Set");
        // Properties.Set takes interface, property and value, the last as a variant: a bare bool
        // would give the call the wrong signature, hence the QDBusVariant.
        m << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
          << QVariant::fromValue(QDBusVariant(true));
        const QDBusMessage r = sessione.call(m, QDBus::Block, 5000);
        ASSERT_NE(r.type(), QDBusMessage::ErrorMessage) << r.errorMessage().toStdString();
    }
    // Started once the bus is up and the screen reader announced. Declared after the launcher, it
    // is also stopped before it, while its bus still exists.
    Processo finestra(finestraDiProva, {}, ambiente);
    // The registry's root object, whose children are the programs present on the accessibility
    // bus.
    const Riferimento radice{"org.a11y.atspi.Registry",
                             QDBusObjectPath("/org/a11y/atspi/accessible/root")};
    Elemento app;
    ASSERT_TRUE(test::aspetta(
        [&] {
            for (const Riferimento& r : albero.figli(radice)) {
                if (albero.nome(r) != "mostra_impostazioni") continue;
                // Each attempt reads the whole tree again into app. That invalidates pointers from
                // the attempt before, which is why the elements are collected anew once the wait
                // is over.
                app = albero.leggi(r);
                QList<const Elemento*> tutti;
                raccogli(app, tutti);
                // The window is read once its last control is there.
                return nomiConRuolo(tutti, "check box").size() == 4 + 7;
            }
            return false;
        },
        20000, passoMs))
        << "the window never appeared on the accessibility bus; apps: " << [&] {
               QStringList nomi;
               for (const Riferimento& r : albero.figli(radice)) nomi << albero.nome(r);
               return nomi.join(", ").toStdString();
           }();

    QList<const Elemento*> tutti;
    raccogli(app, tutti);
    EXPECT_TRUE(nomiConRuolo(tutti, "frame").contains("Ciarlino — Impostazioni"));
    const QStringList pannelli = nomiConRuolo(tutti, "panel");
    for (const char* sezione : {"Personaggio", "Un personaggio diverso per ogni app", "Opzioni"})
        EXPECT_TRUE(pannelli.contains(QString::fromUtf8(sezione))) << sezione;
    // An exact match in tree order: the four app rows come first, sorted by name, then the seven
    // options.
    EXPECT_EQ(
        nomiConRuolo(tutti, "check box"),
        (QStringList{"Silenziata: Calendario", "Silenziata: Posta", "Silenziata: Slack",
                     "Silenziata: Telegram", "Leggi i messaggi a voce",
                     "Nascondi il banner originale del sistema",
                     "Grafica 3D (se spenta: dinosauro 2D)",
                     "Salva un log di diagnostica in Download (contiene i testi delle notifiche)",
                     "Mostra solo app e titolo (il testo non si vede e non si legge)",
                     "Mostra l'icona della notifica (se spenta: sempre la campanella)",
                     "Avvia Ciarlino all'accesso"}));
    // Each preview button says whose preview it plays.
    const QStringList anteprime = nomiConRuolo(tutti, "push button").filter("Anteprima");
    // The filter leaves out push buttons without that word, so only the eight previews are
    // compared, in their order.
    EXPECT_EQ(anteprime,
              (QStringList{"Anteprima: Dinosauro", "Anteprima: Gattino", "Anteprima: Cagnolino",
                           "Anteprima: Astronauta", "Anteprima: Robottino", "Anteprima: Pinguino",
                           "Anteprima: Fantasmino", "Anteprima: Panda"}));
    // The general choice, the size, and two per app seen (character and voice), each
    // with its form label.
    EXPECT_EQ(nomiConRuolo(tutti, "combo box").size(), 1 + 1 + 2 * 4);
    const QStringList etichette = nomiConRuolo(tutti, "label");
    for (const char* etichetta : {"Personaggio", "Dimensione", "Calendario", "Posta", "Slack",
                                  "Telegram", "Voce: Calendario", "Voce: Telegram"})
        EXPECT_TRUE(etichette.contains(QString::fromUtf8(etichetta))) << etichetta;

    // Toggled the way a screen reader does, the switch writes its setting.
    const Elemento* leggi = nullptr;
    for (const Elemento* e : tutti)
        if (e->ruolo == "check box" && e->nome == "Leggi i messaggi a voce") leggi = e;
    ASSERT_NE(leggi, nullptr);
    ASSERT_TRUE(albero.premi(leggi->rif));
    const QString file = ambiente.value("XDG_CONFIG_HOME") + "/Ciarlino/impostazioni.json";
    // The write happens in another process, so it is polled for. Content that is not yet valid
    // JSON parses to an empty object, where the missing key reads as false, and the wait goes on.
    EXPECT_TRUE(test::aspetta(
        [&] {
            return QJsonDocument::fromJson(test::leggiFile(file).toUtf8())
                .object()
                .value("leggiAVoce")
                .toBool();
        },
        attesaMs, passoMs));
    // Being read and driven over the bus must not have brought the program down.
    EXPECT_TRUE(finestra.inVita());
}

}  // namespace
}  // namespace ciarlino
