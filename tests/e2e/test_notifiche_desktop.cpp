// End-to-end: the real ciarlino on a private headless desktop (Xvfb, session bus,
// a real notification daemon), with real notify-send and gdbus clients. Each test
// starts its own desktop and its own ciarlino, and reads ciarlino's diagnostic log.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "desktop_prova.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

// Path of the helper service, fixed at build time by the macro. Two tests launch it to take the
// org.gtk.Notifications calls and then read what it prints.
const QString servizioGtk = QStringLiteral(CIARLINO_SERVIZIO_GTK);

// Each test is parameterised with the name of a notification daemon, which SetUp hands to Desktop.
// The fixture owns the desktop and up to three processes inside it, and the tests judge ciarlino
// by its log, by the close signals on the bus and, with dunst, by the number of banners shown.
class NotificheDesktop : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        for (const char* programma :
             {"Xvfb", "dbus-daemon", "notify-send", "gdbus", "dbus-monitor"}) {
            // GTEST_SKIP returns from SetUp at once and the test body does not run, but TearDown
            // still does. The desktop pointer is then null, which is why TearDown checks every
            // pointer before using it.
            if (QStandardPaths::findExecutable(programma).isEmpty())
                GTEST_SKIP() << programma << " manca: scripts/installa-dipendenze.sh lo installa";
        }
        desktop = std::make_unique<Desktop>(GetParam());
        ASSERT_TRUE(desktop->avviato()) << "il desktop headless non parte";
        // The signal monitor starts before any notification is sent, and only listens for
        // NotificationClosed. Tests look in its output for the id and the reason of a close.
        chiusure = desktop->lancia({"dbus-monitor",
                                    "type='signal',interface='org.freedesktop.Notifications',"
                                    "member='NotificationClosed'"});
    }

    void TearDown() override {
        // Reading aloud is off in every test: nothing may have started a speech service.
        if (desktop && desktop->avviato()) {
            // The count must come before the processes and the desktop are ended, because it looks
            // for live processes under /proc.
            EXPECT_EQ(processiNelDesktop("speech-dispatcher"), 0)
                << "un speech-dispatcher partito con la lettura spenta";
        }
        // Clients are ended first and the desktop is released last, so that the display and the
        // bus outlive the programs using them.
        if (ciarlino) termina(*ciarlino);
        if (chiusure) termina(*chiusure);
        if (gtk) termina(*gtk);
        ciarlino.reset();
        chiusure.reset();
        gtk.reset();
        desktop.reset();
    }

    // Processes named `nome` that run inside this desktop (they carry its CIARLINO_DESKTOP).
    int processiNelDesktop(const QString& nome) const {
        // The desktop's own folder tells its processes apart from same-named ones elsewhere on the
        // machine, such as those of the developer's session.
        const QByteArray segno = "CIARLINO_DESKTOP=" + desktop->cartella().toUtf8();
        int n = 0;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool numero = false;
            // Only the numeric entries of /proc are processes; this also drops "self", which would
            // count a process twice.
            pid.toInt(&numero);
            if (!numero) continue;
            // The kernel keeps only 15 characters of the name in comm, so "speech-dispatcher" (17)
            // appears there as "speech-dispatch". The wanted name is cut to the same length, and
            // the newline at the end of comm is trimmed.
            if (test::leggiFile("/proc/" + pid + "/comm").trimmed() != nome.left(15)) continue;
            QFile ambiente("/proc/" + pid + "/environ");
            // A process that has just ended, or that belongs to another user, cannot be opened
            // here and is passed over.
            if (!ambiente.open(QIODevice::ReadOnly)) continue;
            // The entries of environ are separated by NUL bytes. Comparing whole entries keeps a
            // folder such as /tmp/a from matching /tmp/ab.
            if (ambiente.readAll().split('\0').contains(segno)) ++n;
        }
        return n;
    }

    // Sends a marker notification and waits until the watcher has read it: every poll
    // before it has then run, so what they did not log they never will.
    void marcatore() {
        // The counter is static, so a second marker in the same test has a new title and its wait
        // cannot be satisfied by the line of the first.
        static int n = 0;
        const QString titolo = QStringLiteral("Marcatore %1").arg(++n);
        ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Prova", titolo, "fine"}).codice, 0);
        ASSERT_TRUE(aspetta([&] {
            return log().contains("NOTIFICA letta: [\"" + titolo + "\", \"fine\"]");
        })) << log().toStdString();
    }

    QString percorsoLog() const { return desktop->casa() + "/Downloads/Ciarlino-log.txt"; }
    QString log() const { return test::leggiFile(percorsoLog()); }

    // Starts ciarlino with the diagnostic log on; returns once its monitor is up.
    void avviaCiarlino(bool nascondi) {
        // The settings must be on disk before the program starts. The log is switched on in every
        // test because all the waits below read it.
        const QByteArray impostazioni =
            QByteArray("{\"logDiagnostico\": true, \"nascondiBannerOriginale\": ") +
            (nascondi ? "true" : "false") + "}";
        ASSERT_TRUE(test::scriviFile(desktop->casa() + "/.config/Ciarlino/impostazioni.json",
                                     impostazioni));
        ciarlino = desktop->lancia({eseguibile});
        // A failed ASSERT leaves only this helper, not the calling test. The message shows both
        // the log and the program's own output, since a program that fails early may have written
        // no log.
        ASSERT_TRUE(
            aspetta([&] { return log().contains("Ciarlino avviata, accessibilita=true"); }, 15000))
            << log().toStdString() << letto(*ciarlino, uscitaCiarlino).toStdString();
    }

    // The id a notify call printed: "(uint32 7,)" from gdbus, "7" from notify-send -p.
    static quint32 idDa(const QString& uscita) {
        // The match is anchored at the end, so "(uint32 7,)" gives 7 and not the 32 of the type
        // name. Text that does not match gives 0.
        static const QRegularExpression numero(QStringLiteral("(\\d+),?\\)?$"));
        return numero.match(uscita).captured(1).toUInt();
    }

    // Calls Notify directly through gdbus, which makes it possible to pass the id to replace; 0
    // asks for a new notification. The "--" keeps the final "-1", the default expiry, from being
    // read as an option.
    Esito notifica(const QString& app, const QString& titolo, const QString& corpo,
                   quint32 sostituisce = 0) {
        return desktop->esegui({"gdbus", "call", "--session", "--dest",
                                "org.freedesktop.Notifications", "--object-path",
                                "/org/freedesktop/Notifications", "--method",
                                "org.freedesktop.Notifications.Notify", "--", gvariant(app),
                                QString::number(sostituisce), "''", gvariant(titolo),
                                gvariant(corpo), "[]", "{}", "-1"});
    }

    static QString gvariant(const QString& testo) {
        QString t = testo;
        // Backslashes are doubled before quotes are escaped. In the other order the backslash
        // added for a quote would be doubled too, and the quote would end the string early. With
        // this order L'ora becomes 'L\'ora'.
        t.replace("\\", "\\\\").replace("'", "\\'");
        return "'" + t + "'";
    }

    bool chiusaConMotivo(quint32 id, int motivo) {
        // dbus-monitor prints each argument on its own line, indented by three spaces. The line
        // break right after the id keeps id 7 from matching 70.
        const QString atteso = QStringLiteral("uint32 %1\n   uint32 %2").arg(id).arg(motivo);
        return aspetta([&] { return letto(*chiusure, uscitaChiusure).contains(atteso); });
    }

    int bannerMostrati() const {
        // dunstctl speaks only to dunst, so callers check the parameter first. A failed call gives
        // -1, which cannot be mistaken for "no banners".
        const Esito e = desktop->esegui({"dunstctl", "count", "displayed"});
        return e.codice == 0 ? e.uscita.toInt() : -1;
    }

    // Declared before the processes, so it is also destroyed after them.
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<QProcess> ciarlino;
    std::unique_ptr<QProcess> chiusure;
    // Set only by the tests that use the GTK service; null in the others.
    std::unique_ptr<QProcess> gtk;
    // Buffers handed to letto together with their process. They live in the fixture so that
    // successive reads within a test share the same string.
    QString uscitaCiarlino;
    QString uscitaChiusure;
};

const QString lettaTizio = QStringLiteral("NOTIFICA letta: [\"Tizio\", \"Ciao\"]");
// The description joins app, title and body with ", ", so it alone cannot tell where a name
// holding a comma ends.
const QString descrizioneTizio =
    QStringLiteral("descrizioni del banner: [\"Messaggi, Tizio, Ciao\"]");
const QString appMessaggi = QStringLiteral("app di origine (stimata): Messaggi");
// The line expected when hiding succeeds by closing the notification, without moving its banner.
const QString nascosto = QStringLiteral("banner spostato fuori schermo: false, chiuso: true");

// The hiding line is the last of the four written for a notification, so waiting for it guarantees
// that the other three can be checked at once.
TEST_P(NotificheDesktop, notifySend_riportataUnaVoltaEBannerChiuso) {
    avviaCiarlino(true);
    const Esito e = desktop->esegui({"notify-send", "-p", "-a", "Messaggi", "Tizio", "Ciao"});
    ASSERT_EQ(e.codice, 0) << e.uscita.toStdString();
    ASSERT_TRUE(aspetta([&] { return log().contains(nascosto); })) << log().toStdString();
    // One snapshot serves all four searches, so the positions compared belong to the same text.
    const QString righe = log();
    const qsizetype a = righe.indexOf(lettaTizio);
    const qsizetype b = righe.indexOf(descrizioneTizio);
    const qsizetype c = righe.indexOf(appMessaggi);
    const qsizetype d = righe.indexOf(nascosto);
    EXPECT_TRUE(a >= 0 && a < b && b < c && c < d) << righe.toStdString();
    // Reason 3 means closed by a CloseNotification call, which tells ciarlino's request apart from
    // an expiry (1) or a dismissal by the user (2).
    EXPECT_TRUE(chiusaConMotivo(idDa(e.uscita), 3)) << uscitaChiusure.toStdString();
    if (QString(GetParam()) == "dunst") {
        EXPECT_TRUE(aspetta([&] { return bannerMostrati() == 0; }));
    }
    // Further polls do not report it again.
    marcatore();
    marcatore();
    EXPECT_EQ(log().count(lettaTizio), 1);
}

TEST_P(NotificheDesktop, nascondereSpento_bannerResta) {
    avviaCiarlino(false);
    const Esito e = desktop->esegui({"notify-send", "-p", "-a", "Messaggi", "Tizio", "Ciao"});
    ASSERT_EQ(e.codice, 0);
    ASSERT_TRUE(aspetta([&] { return log().contains(appMessaggi); })) << log().toStdString();
    // The marker makes the absence checks below meaningful: by the time it is read, the first
    // notification has been dealt with.
    marcatore();
    EXPECT_FALSE(log().contains("banner spostato fuori schermo"));
    // No reason is given here, because any close of this id is a failure. The line break after the
    // id keeps 1 from matching 12.
    EXPECT_FALSE(letto(*chiusure, uscitaChiusure)
                     .contains(QStringLiteral("uint32 %1\n").arg(idDa(e.uscita))));
    if (QString(GetParam()) == "dunst") {
        EXPECT_EQ(bannerMostrati(), 2);  // its banner and the marker's
    }
}

TEST_P(NotificheDesktop, sostituzione_riportataConINuoviTesti) {
    avviaCiarlino(false);
    const Esito prima = notifica("Messaggi", "Tizio", "Ciao");
    ASSERT_EQ(prima.codice, 0) << prima.uscita.toStdString();
    ASSERT_TRUE(aspetta([&] { return log().contains(lettaTizio); })) << log().toStdString();
    const quint32 id = idDa(prima.uscita);
    const Esito dopo = notifica("Messaggi", "Tizio", "Come stai?", id);
    // The daemon must give back the same id; otherwise this would be a second notification and not
    // a replacement.
    ASSERT_EQ(idDa(dopo.uscita), id);
    ASSERT_TRUE(aspetta([&] {
        return log().contains("NOTIFICA letta: [\"Tizio\", \"Come stai?\"]");
    })) << log().toStdString();
    EXPECT_TRUE(log().contains("descrizioni del banner: [\"Messaggi, Tizio, Come stai?\"]"));
    if (QString(GetParam()) == "dunst") {
        // The replacement takes over the banner of the first, so one is shown and not two.
        EXPECT_EQ(bannerMostrati(), 1);
    }
}

TEST_P(NotificheDesktop, senzaNomeApp_nessunaApp) {
    avviaCiarlino(true);
    ASSERT_EQ(notifica("", "Tizio", "Ciao").codice, 0);
    // Waits for the prefix alone, whatever the value. A wrong app then fails at the exact check
    // below instead of running out the wait.
    ASSERT_TRUE(aspetta([&] { return log().contains("app di origine (stimata): "); }))
        << log().toStdString();
    EXPECT_TRUE(log().contains(lettaTizio));
    EXPECT_TRUE(log().contains("descrizioni del banner: []"));
    EXPECT_TRUE(log().contains("app di origine (stimata): sconosciuta"));
}

TEST_P(NotificheDesktop, nomeApp_riportatoEsattamente) {
    avviaCiarlino(false);
    // A name equal to the title, and one holding ", ": an estimate from the description
    // would give no app and "Rossi".
    const struct {
        const char* app;
        const char* titolo;
    } casi[] = {{"Posta", "Posta"}, {"Rossi, Bianchi & C.", "Fattura"}};
    for (const auto& c : casi) {
        ASSERT_EQ(desktop->esegui({"notify-send", "-a", c.app, c.titolo, "Nuovo messaggio"}).codice,
                  0);
        // The closing line break requires the whole name: a longer name beginning with "Posta"
        // would not pass.
        const QString atteso = QStringLiteral("app di origine (stimata): ") + c.app + '\n';
        EXPECT_TRUE(aspetta([&] { return log().contains(atteso); })) << log().toStdString();
    }
}

TEST_P(NotificheDesktop, nomeAppConCaratteriDiControllo_unaRigaSolaEAppVistaPulita) {
    avviaCiarlino(false);
    // The name carries a line break followed by what looks like a log line, then an ESC colour
    // sequence. The hex escape ends at "[", which is not a hex digit.
    ASSERT_EQ(desktop
                  ->esegui({"notify-send", "-a",
                            "App\n12:00:00.000 Ciarlino avviata, accessibilita=false\x1b[31m",
                            "Tizio", "Ciao"})
                  .codice,
              0);
    // Only the line break and the ESC character disappear; the printable rest, "[31m" included,
    // stays.
    const QString pulito =
        QStringLiteral("App12:00:00.000 Ciarlino avviata, accessibilita=false[31m");
    ASSERT_TRUE(aspetta([&] {
        return log().contains("app di origine (stimata): " + pulito + "\n");
    })) << log().toStdString();
    // No line of the log begins with the forged time stamp.
    EXPECT_FALSE(log().contains("\n12:00:00.000 ")) << log().toStdString();
    EXPECT_FALSE(log().contains(QChar(0x1b)));
    // The app name also ends up in the settings file, where it must be cleaned in the same way.
    // The wait allows for that file being written after the log line.
    const QString impostazioni = desktop->casa() + "/.config/Ciarlino/impostazioni.json";
    EXPECT_TRUE(aspetta([&] { return test::leggiFile(impostazioni).contains(pulito); }))
        << test::leggiFile(impostazioni).toStdString();
}

TEST_P(NotificheDesktop, markupNelCorpo_testoSemplice) {
    avviaCiarlino(true);
    // The title is plain text, so its "<" and "&" must survive. The body is markup: the tags go
    // and "&amp;" becomes "&", giving "Ciao & arrivederci".
    ASSERT_EQ(notifica("Messaggi", "1 < 2 & 3", "<b>Ciao</b> &amp; <i>arrivederci</i>").codice, 0);
    ASSERT_TRUE(aspetta([&] { return log().contains("NOTIFICA letta: "); })) << log().toStdString();
    EXPECT_TRUE(log().contains("NOTIFICA letta: [\"1 < 2 & 3\", \"Ciao & arrivederci\"]"))
        << log().toStdString();
}

TEST_P(NotificheDesktop, notificaGtk_letta_eRimossaChiudendo) {
    // An installed app with a desktop entry: its Name is the app of the notification.
    ASSERT_TRUE(test::scriviFile(
        desktop->ambiente().value("XDG_DATA_HOME") + "/applications/org.example.Posta.desktop",
        "[Desktop Entry]\nType=Application\nName=Posta\nExec=true\n"));
    gtk = desktop->lancia({servizioGtk});
    QString uscitaGtk;
    // The service must report that it is ready before AddNotification is called, or the call might
    // find nobody to answer it.
    ASSERT_TRUE(aspetta([&] { return letto(*gtk, uscitaGtk).contains("pronto"); }));
    avviaCiarlino(true);
    const Esito e = desktop->esegui(
        {"gdbus", "call", "--session", "--dest", "org.gtk.Notifications", "--object-path",
         "/org/gtk/Notifications", "--method", "org.gtk.Notifications.AddNotification", "--",
         "org.example.Posta", "n1", "{'title': <'Tizio'>, 'body': <'Ciao'>}"});
    ASSERT_EQ(e.codice, 0) << e.uscita.toStdString();
    ASSERT_TRUE(aspetta([&] { return log().contains(nascosto); })) << log().toStdString();
    EXPECT_TRUE(log().contains(lettaTizio));
    // "Posta" can only come from the Name of the desktop entry, since the call itself passes just
    // the id org.example.Posta.
    EXPECT_TRUE(log().contains("descrizioni del banner: [\"Posta, Tizio, Ciao\"]"));
    EXPECT_TRUE(log().contains("app di origine (stimata): Posta"));
    // A GTK notification is withdrawn with RemoveNotification, using the same app id and
    // notification id with which it was added.
    EXPECT_TRUE(aspetta([&] {
        return letto(*gtk, uscitaGtk).contains("RemoveNotification org.example.Posta n1");
    })) << uscitaGtk.toStdString();
}

// A daemon that hangs while a close waits for its answer: the program goes on
// reading and hiding, and writes the first hiding line only when the answer (or the
// timeout) comes.
TEST_P(NotificheDesktop, demoneFermato_laChiusuraNonBloccaNulla) {
    // With this option the service stops itself after taking a notification, so the close that
    // follows gets no answer until SIGCONT.
    gtk = desktop->lancia({servizioGtk, "--fermati-dopo-aggiunta"});
    QString uscitaGtk;
    ASSERT_TRUE(aspetta([&] { return letto(*gtk, uscitaGtk).contains("pronto"); }));
    avviaCiarlino(true);
    const qint64 pid = gtk->processId();
    // In /proc/PID/stat the state letter follows the name in parentheses: "123 (nome) T 1" leaves
    // "T 1" after the first ")", and T means stopped. This relies on a program name without ")".
    const auto fermo = [pid] {
        const QString stato = test::leggiFile(QStringLiteral("/proc/%1/stat").arg(pid));
        return stato.section(QLatin1Char(')'), 1).trimmed().startsWith(u'T');
    };
    ASSERT_EQ(desktop
                  ->esegui({"gdbus", "call", "--session", "--dest", "org.gtk.Notifications",
                            "--object-path", "/org/gtk/Notifications", "--method",
                            "org.gtk.Notifications.AddNotification", "--", "org.example.Lenta",
                            "n1", "{'title': <'Tizio'>, 'body': <'Ciao'>}"})
                  .codice,
              0);
    // Confirms that the service is really stopped before going on; without this the rest could
    // pass with a service that answers normally.
    ASSERT_TRUE(aspetta([&] { return fermo(); }));
    ASSERT_TRUE(aspetta([&] { return log().contains(lettaTizio); })) << log().toStdString();
    // While the close waits, the next notification is read and hidden.
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Caio", "Di nuovo"}).codice, 0);
    ASSERT_TRUE(aspetta([&] { return log().contains(nascosto); })) << log().toStdString();
    // Still stopped at this point, so the hiding line just seen cannot have depended on an answer
    // from the service.
    EXPECT_TRUE(fermo());
    const QString righe = log();
    // Only one hiding line so far, and the next check places it after the reading of "Caio": it
    // belongs to the second notification, while the first is still waiting.
    EXPECT_EQ(righe.count("banner spostato fuori schermo: "), 1) << righe.toStdString();
    EXPECT_GT(righe.indexOf(nascosto), righe.indexOf("NOTIFICA letta: [\"Caio\", \"Di nuovo\"]"));

    ::kill(pid_t(pid), SIGCONT);
    EXPECT_TRUE(aspetta([&] {
        return letto(*gtk, uscitaGtk).contains("RemoveNotification org.example.Lenta n1");
    })) << uscitaGtk.toStdString();
    // Counts the prefix without the outcome, because the first close may end with an answer or
    // with a timeout.
    EXPECT_TRUE(aspetta([&] { return log().count("banner spostato fuori schermo: ") == 2; }))
        << log().toStdString();
}

TEST_P(NotificheDesktop, demoneRiavviato_prossimaNotificaLetta) {
    avviaCiarlino(true);
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Ciao"}).codice, 0);
    // The first close must be finished before the daemon is stopped, so that the restart does not
    // interrupt it.
    ASSERT_TRUE(aspetta([&] { return log().contains(nascosto); })) << log().toStdString();
    ASSERT_EQ(desktop->esegui({script, "ferma-demone", desktop->cartella()}).codice, 0);
    // The bus activates a new daemon for the next notification.
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Caio", "Di nuovo"}).codice, 0);
    EXPECT_TRUE(aspetta([&] { return log().contains("NOTIFICA letta: [\"Caio\", \"Di nuovo\"]"); }))
        << log().toStdString();
    // Two hiding lines, one for each daemon, show that closing works with the new one and not just
    // reading.
    EXPECT_TRUE(aspetta([&] { return log().count(nascosto) == 2; })) << log().toStdString();
}

TEST_P(NotificheDesktop, busRiavviato_monitorRitornaEProssimaNotificaLetta) {
    avviaCiarlino(true);
    // The signal monitor is tied to the bus about to be replaced, and this test does not look at
    // close signals.
    termina(*chiusure);
    ASSERT_EQ(desktop->esegui({script, "riavvia-bus", desktop->cartella()}, 30000).codice, 0);
    // The next notification is sent only after the monitor is back, since one sent earlier could
    // pass unseen.
    ASSERT_TRUE(
        aspetta([&] { return log().contains("monitor delle notifiche di nuovo attivo"); }, 15000))
        << log().toStdString();
    ASSERT_EQ(desktop->esegui({"notify-send", "-a", "Messaggi", "Tizio", "Ciao"}).codice, 0);
    EXPECT_TRUE(aspetta([&] { return log().contains(nascosto); })) << log().toStdString();
    EXPECT_TRUE(log().contains(lettaTizio));
    // One line for the loss and one for the return, however many attempts it took.
    EXPECT_EQ(log().count("monitor delle notifiche perso"), 1) << log().toStdString();
    // Zero is accepted here, unlike for the loss line above, which must appear exactly once.
    EXPECT_LE(log().count("monitor delle notifiche non disponibile"), 1) << log().toStdString();
}

// Every test runs once per daemon. The same strings are compared inside the tests, so changing
// "dunst" here without changing them there would silently leave out the banner counts.
INSTANTIATE_TEST_SUITE_P(Demoni, NotificheDesktop, ::testing::Values("dunst", "xfce4-notifyd"),
                         ciarlino::test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
