// End-to-end: bursts and critical notifications with the real ciarlino, a real dunst and real
// notify-send clients on the private headless desktop. A bus monitor sees every banner the
// program closes; the diagnostic log tells what it read, kept for later and played again.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include "desktop_prova.h"

namespace ciarlino {
namespace {

constexpr int avvioMs = 20000;

class RafficaDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* programma :
             {"Xvfb", "dbus-daemon", "notify-send", "dbus-monitor", "dunstctl"}) {
            if (QStandardPaths::findExecutable(programma).isEmpty())
                GTEST_SKIP() << programma << " manca: scripts/installa-dipendenze.sh lo installa";
        }
        desktop = std::make_unique<Desktop>("dunst");
        ASSERT_TRUE(desktop->avviato()) << "il desktop headless non parte";
        chiusure = desktop->lancia(
            {"dbus-monitor", "type='method_call',interface='org.freedesktop.Notifications',"
                             "member='CloseNotification'"});
        // The flat figure: the scenes' timing is what counts here, not their drawing.
        ASSERT_TRUE(test::scriviFile(desktop->casa() + "/.config/Ciarlino/impostazioni.json",
                                     "{\"logDiagnostico\": true, \"grafica3D\": false}"));
        ciarlino = desktop->lancia({eseguibile});
        ASSERT_TRUE(aspetta([&] { return log().contains("Ciarlino avviata"); }, avvioMs))
            << letto(*ciarlino, uscitaCiarlino).toStdString();
    }
    void TearDown() override {
        for (auto& p : invii) termina(*p);
        invii.clear();
        if (ciarlino) termina(*ciarlino);
        if (chiusure) termina(*chiusure);
        desktop.reset();
    }

    QString log() const { return test::leggiFile(desktop->casa() + "/Downloads/Ciarlino-log.txt"); }

    // The ids the program asked the daemon to close.
    QSet<quint32> chiuse() {
        static const QRegularExpression id(QStringLiteral("member=CloseNotification\\n\\s+uint32 (\\d+)"));
        QSet<quint32> ids;
        for (auto it = id.globalMatch(letto(*chiusure, uscitaChiusure)); it.hasNext();)
            ids.insert(it.next().captured(1).toUInt());
        return ids;
    }

    // Whether notifications were kept for later after the last catch-up scene began.
    static bool daRiprendere(const QString& log) {
        return log.lastIndexOf(QStringLiteral("tenuta per dopo: ")) >
               log.lastIndexOf(QStringLiteral("arretrate: "));
    }

    // How many times each title appears in the log lines that begin with `inizio`.
    static QHash<QString, int> titoliNelleRighe(const QString& log, const QString& inizio) {
        static const QRegularExpression titolo(QStringLiteral("\"(r\\d+-\\d+)\""));
        QHash<QString, int> conti;
        for (const QString& riga : log.split(QLatin1Char('\n'))) {
            const qsizetype dove = riga.indexOf(inizio);
            if (dove < 0) continue;
            for (auto it = titolo.globalMatch(riga, dove); it.hasNext();) ++conti[it.next().captured(1)];
        }
        return conti;
    }

    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<QProcess> ciarlino;
    std::unique_ptr<QProcess> chiusure;
    std::vector<std::unique_ptr<QProcess>> invii;
    QString uscitaCiarlino;
    QString uscitaChiusure;
};

// Each notification of every burst reaches the user: in its own scene read to its end, listed
// in a catch-up scene, or, when the watcher never reported it (two new in one poll), as the
// system's banner, which is then never closed.
TEST_F(RafficaDesktop, centoRaffiche_nessunaPersa) {
    const int raffiche = qEnvironmentVariableIntValue("CIARLINO_RAFFICHE") > 0
                             ? qEnvironmentVariableIntValue("CIARLINO_RAFFICHE")
                             : 100;
    QElapsedTimer orologio;
    orologio.start();
    qint64 prossimo = 0;
    QStringList titoli;
    int riepiloghiPrima = 0;  // catch-up scenes begun before the previous burst
    for (int r = 0; r < raffiche; ++r) {
        // Ten in 0.4 s, a burst a second; every tenth burst waits until the catch-up scene of
        // the kept ones has started, and comes in the middle of it.
        if (r > 0 && r % 10 == 0) {
            // One that began while the previous burst was sent counts: the daemon delays some.
            const int prima = riepiloghiPrima;
            // On a loaded machine the daemon can hold a burst back so long that each of its
            // notifications plays whole; then nothing was kept and no catch-up is owed.
            if (!aspetta([&] { return log().count(QStringLiteral("arretrate: ")) > prima; },
                         60000)) {
                ASSERT_FALSE(daRiprendere(log()))
                    << "nessuna scena di riepilogo dopo la raffica " << r << "\n"
                    << log().right(3000).toStdString();
            }
            prossimo = orologio.elapsed() + 1500;
        }
        riepiloghiPrima = log().count(QStringLiteral("arretrate: "));
        for (int i = 0; i < 10; ++i) {
            aspetta([&] { return orologio.elapsed() >= prossimo; }, 60000);
            const QString titolo = QStringLiteral("r%1-%2").arg(r).arg(i);
            titoli << titolo;
            invii.push_back(desktop->lancia({"notify-send", "-p", "-a", "Raffica", titolo, "corpo"}));
            prossimo += 40;
        }
        prossimo += 600;
    }
    QHash<QString, quint32> ids;
    int senzaRisposta = 0;
    for (int k = 0; k < titoli.size(); ++k) {
        QProcess& p = *invii[k];
        // notify-send gives up after the bus's 25 s for each call the daemon does not answer.
        ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(90000))
            << titoli[k].toStdString();
        const QString uscita = QString::fromUtf8(p.readAll()).trimmed();
        if (p.exitCode() != 0) {
            // The daemon's own stall, which the program cannot help: the sender has no id,
            // and the notification may or may not show later; or, while senders pile up
            // behind it, the bus turned this one away.
            ASSERT_TRUE(uscita.contains(QStringLiteral("Timeout was reached")) ||
                        uscita.contains(QStringLiteral("LimitsExceeded")))
                << titoli[k].toStdString() << ": " << uscita.toStdString();
            ++senzaRisposta;
            continue;
        }
        ids.insert(titoli[k], uscita.toUInt());
    }
    // The end: a catch-up scene after the last notification read, which nothing replaces
    // (or, when the daemon let every one play whole, nothing left to catch up).
    const auto riepilogoInFondo = [&] {
        const QString l = log();
        return l.lastIndexOf(QStringLiteral("arretrate: ")) >
               l.lastIndexOf(QStringLiteral("NOTIFICA letta: "));
    };
    if (!aspetta(riepilogoInFondo, 60000)) {
        ASSERT_FALSE(daRiprendere(log())) << log().right(3000).toStdString();
    }

    const QString righe = log();
    const QHash<QString, int> lette = titoliNelleRighe(righe, QStringLiteral("NOTIFICA letta: "));
    const QHash<QString, int> tenute = titoliNelleRighe(righe, QStringLiteral("tenuta per dopo: "));
    const QHash<QString, int> riprese = titoliNelleRighe(righe, QStringLiteral("arretrate: "));
    const QSet<quint32> chiusi = chiuse();
    int inScena = 0, nelRiepilogo = 0, soloBanner = 0;
    for (const QString& t : titoli) {
        if (!lette.contains(t)) {
            if (ids.contains(t)) {
                EXPECT_FALSE(chiusi.contains(ids.value(t)))
                    << t.toStdString() << " chiusa e mai letta";
            }
            ++soloBanner;
            continue;
        }
        EXPECT_EQ(lette.value(t), 1) << t.toStdString();
        // Each showing is its own scene, then one per catch-up; every one but the last may
        // have been cut short and kept.
        const int mostrata = 1 + riprese.value(t);
        EXPECT_EQ(tenute.value(t), mostrata - 1)
            << t.toStdString() << " tenuta " << tenute.value(t) << " volte, mostrata " << mostrata;
        ++(riprese.value(t) > 0 ? nelRiepilogo : inScena);
    }
    std::printf("%d notifiche: %d nella loro scena, %d in un riepilogo, %d col solo banner, "
                "%d senza risposta del demone\n",
                int(titoli.size()), inScena, nelRiepilogo, soloBanner, senzaRisposta);
    EXPECT_GT(nelRiepilogo, 0);
}

// A critical notification plays its scene, but its banner stays until the user dismisses it.
TEST_F(RafficaDesktop, critica_bannerResta) {
    const Esito e = desktop->esegui(
        {"notify-send", "-p", "-u", "critical", "-a", "Sistema", "Batteria", "Quasi scarica"});
    ASSERT_EQ(e.codice, 0) << e.uscita.toStdString();
    ASSERT_TRUE(aspetta([&] { return log().contains("banner lasciato: notifica urgente"); }))
        << log().toStdString();
    // The scene (13 characters: 3.73 + 2.5 + 0.055 × 13 s) is over, and 10 s more.
    QElapsedTimer da;
    da.start();
    const qint64 fine = qint64((3.73 + 2.5 + 0.055 * 13 + 10) * 1000);
    const auto mostrati = [&] {
        const Esito n = desktop->esegui({"dunstctl", "count", "displayed"});
        return n.codice == 0 ? n.uscita.toInt() : -1;
    };
    while (da.elapsed() < fine) {
        ASSERT_EQ(mostrati(), 1) << "a " << da.elapsed() << " ms";
        aspetta([&] { return da.elapsed() >= fine; }, 1000);
    }
    EXPECT_EQ(mostrati(), 1);
    EXPECT_FALSE(chiuse().contains(QString(e.uscita).toUInt()));
    EXPECT_FALSE(log().contains("banner spostato fuori schermo"));
}

}  // namespace
}  // namespace ciarlino
