/*
 * Sets up a private sound and speech environment for tests and measures what is played in it.
 * avvia() starts three helpers in a fixed order: a PulseAudio server with a null sink, parec
 * recording that sink into a raw file, and speech-dispatcher playing into the same server. It then
 * points the test process at them through two environment variables. campioni() and picco() read
 * the growing recording, so a test can note the sample count before and after some speech and ask
 * for the peak in between. The destructor stops the helpers in reverse order.
 */
#include "ambiente_voce.h"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "supporto/supporto.h"

namespace ciarlino::test {

namespace {

const char* const moduloEspeak = "/usr/lib/speech-dispatcher-modules/sd_espeak-ng";

// A helper process that dies with the test process, even when the test is killed.
std::unique_ptr<QProcess> processo(const QProcessEnvironment& env) {
    // The modifier runs in the child between fork and exec, and the death signal it sets survives
    // the exec, so the helper program needs no support for it.
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return p;
}

}  // namespace

// Socket paths must stay short (108 bytes): the set-up lives under /tmp, not the test home.
AmbienteVoce::AmbienteVoce() : dir_(QDir::tempPath() + QStringLiteral("/ciarlino-voce-XXXXXX")) {}

AmbienteVoce::~AmbienteVoce() {
    // Clients stop before the server they use: speech-dispatcher and parec both depend on
    // PulseAudio.
    ferma(speechd_);
    ferma(registratore_);
    ferma(pulse_);
    qputenv("SPEECHD_ADDRESS", vecchioSpeechd_);
    qputenv("PULSE_SERVER", vecchioPulse_);
    if (vecchioSpeechd_.isEmpty()) qunsetenv("SPEECHD_ADDRESS");
    if (vecchioPulse_.isEmpty()) qunsetenv("PULSE_SERVER");
}

QString AmbienteVoce::programmiMancanti() {
    QStringList mancanti;
    for (const char* nome : {"pulseaudio", "parec", "speech-dispatcher"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(nome)).isEmpty()) {
            mancanti << QString::fromLatin1(nome);
        }
    }
    // The module is looked up by its full path because findExecutable searches the folders in
    // PATH.
    if (!QFileInfo(QString::fromLatin1(moduloEspeak)).isExecutable()) {
        mancanti << QString::fromLatin1(moduloEspeak);
    }
    return mancanti.join(QStringLiteral(", "));
}

bool AmbienteVoce::attendiFile(const QString& percorso, int ms) const {
    return aspetta([&] { return QFileInfo::exists(percorso); }, ms, 20);
}

// Sends SIGTERM and waits up to 3 seconds, then kills and waits again. The pointer ends up null,
// so calling this twice, or for a helper that was not started, does no harm.
void AmbienteVoce::ferma(std::unique_ptr<QProcess>& p) {
    if (!p) return;
    if (p->state() != QProcess::NotRunning) {
        p->terminate();  // SIGTERM to its pid
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    p.reset();
}

// The first failure ends the set-up, with the reason in errore if one was passed. Helpers already
// running stay in their members until the destructor stops them.
bool AmbienteVoce::avvia(QString* errore) {
    auto fallito = [errore](const QString& perche) {
        if (errore) *errore = perche;
        return false;
    };
    if (!dir_.isValid()) return fallito(QStringLiteral("no temporary folder"));
    const QString base = dir_.path();
    const QString run = base + QStringLiteral("/run");
    const QString casa = base + QStringLiteral("/casa");
    const QString conf = base + QStringLiteral("/conf");
    QDir().mkpath(run);
    QDir().mkpath(casa);
    QDir().mkpath(conf + QStringLiteral("/modules"));
    QDir().mkpath(base + QStringLiteral("/log"));
    ::chmod(QFile::encodeName(run).constData(), 0700);

    const QString presaPulse = run + QStringLiteral("/pulse.sock");
    const QString presaSpeechd = run + QStringLiteral("/speechd.sock");

    // This copy goes to the helpers alone. Home, configuration and runtime folders lie in the
    // temporary folder, which keeps the user's own settings out, and PULSE_SERVER leads parec and
    // speech-dispatcher to the private server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), casa);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), casa + QStringLiteral("/.config"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), run + QStringLiteral("/pulse"));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), base + QStringLiteral("/pulse-stato"));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + presaPulse);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("SPEECHD_ADDRESS"));

    // PulseAudio: run as a plain (per-user) server even as root, no autospawn, no D-Bus;
    // only a null sink and a socket of ours.
    pulse_ = processo(env);
    pulse_->setProcessChannelMode(QProcess::MergedChannels);
    pulse_->setStandardOutputFile(base + QStringLiteral("/log/pulseaudio.txt"));
    // With -n the default start-up script is skipped, so the modules have to be loaded here. The
    // negative idle time keeps the server up while no client is connected.
    pulse_->start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("-n"), QStringLiteral("--disable-shm=yes"),
                   QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                   QStringLiteral("--load=module-null-sink sink_name=ciarlino_nulla"),
                   QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
                       presaPulse});
    if (!pulse_->waitForStarted(5000) || !attendiFile(presaPulse, 10000)) {
        return fallito(QStringLiteral("pulseaudio did not start (see ") + base +
                       QStringLiteral("/log/pulseaudio.txt)"));
    }

    // The recording of everything played into the null sink.
    registrazione_ = base + QStringLiteral("/registrazione.raw");
    registratore_ = processo(env);
    // Standard output is the raw sample stream, so messages go to a separate file. One s16le
    // channel gives two bytes per sample, which campioni() and picco() rely on.
    registratore_->setStandardOutputFile(registrazione_);
    registratore_->setStandardErrorFile(base + QStringLiteral("/log/parec.txt"));
    registratore_->start(
        QStringLiteral("parec"),
        {QStringLiteral("--device=ciarlino_nulla.monitor"), QStringLiteral("--format=s16le"),
         QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(frequenza),
         QStringLiteral("--latency-msec=20")});
    if (!registratore_->waitForStarted(5000)) return fallito(QStringLiteral("parec did not start"));
    {
        // parec writes silence from the start: wait for the first samples.
        QElapsedTimer t;
        t.start();
        while (campioni() == 0 && t.elapsed() < 5000) QThread::msleep(20);
        // The loop ends on a first sample or on the timeout; this second look tells which.
        if (campioni() == 0) return fallito(QStringLiteral("parec records nothing"));
    }

    // speech-dispatcher with the system's configuration, sending sound to our PulseAudio.
    for (const QString& f :
         QDir(QStringLiteral("/etc/speech-dispatcher/modules")).entryList(QDir::Files)) {
        QFile::copy(QStringLiteral("/etc/speech-dispatcher/modules/") + f,
                    conf + QStringLiteral("/modules/") + f);
    }
    {
        // If this file cannot be read, testo stays empty and the lines added below are the whole
        // configuration. The end of the block closes the destination, so its text is written out
        // before speech-dispatcher starts.
        QFile sorgente(QStringLiteral("/etc/speech-dispatcher/speechd.conf"));
        QByteArray testo;
        if (sorgente.open(QIODevice::ReadOnly)) testo = sorgente.readAll();
        // Only what we need differs: the sound output, the module and no client rules.
        testo.replace("Include \"clients/*.conf\"", "");
        testo +=
            "\nAudioOutputMethod \"pulse\"\nDefaultModule espeak-ng\n"
            "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n";
        QFile destinazione(conf + QStringLiteral("/speechd.conf"));
        if (!destinazione.open(QIODevice::WriteOnly) || destinazione.write(testo) != testo.size()) {
            return fallito(QStringLiteral("speechd.conf not written"));
        }
    }
    speechd_ = processo(env);
    speechd_->setProcessChannelMode(QProcess::MergedChannels);
    speechd_->setStandardOutputFile(base + QStringLiteral("/log/speech-dispatcher.txt"));
    // Running in the foreground keeps the server a direct child that ferma() can stop, and the
    // timeout of 0 keeps it from leaving when it has no clients.
    speechd_->start(
        QStringLiteral("speech-dispatcher"),
        {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
         QStringLiteral("--config-dir"), conf, QStringLiteral("--log-dir"),
         base + QStringLiteral("/log"), QStringLiteral("--communication-method"),
         QStringLiteral("unix_socket"), QStringLiteral("--socket-path"), presaSpeechd,
         QStringLiteral("--pid-file"), run + QStringLiteral("/speechd.pid")});
    if (!speechd_->waitForStarted(5000) || !attendiFile(presaSpeechd, 15000)) {
        return fallito(QStringLiteral("speech-dispatcher did not start (see ") + base +
                       QStringLiteral("/log)"));
    }

    vecchioSpeechd_ = qgetenv("SPEECHD_ADDRESS");
    vecchioPulse_ = qgetenv("PULSE_SERVER");
    // Unlike env, these calls change the test process itself, so clients it opens from here on
    // find the private servers.
    qputenv("SPEECHD_ADDRESS", (QStringLiteral("unix_socket:") + presaSpeechd).toLocal8Bit());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + presaPulse).toLocal8Bit());
    return true;
}

// A fresh QFileInfo is used because an existing one may cache the size. A half-written sample is
// left out: 4801 bytes count as 2400.
qint64 AmbienteVoce::campioni() const { return QFileInfo(registrazione_).size() / 2; }

// Gives the largest absolute value among samples da up to but not including a. An empty range or
// an unreadable file gives 0, the same as silence.
int AmbienteVoce::picco(qint64 da, qint64 a) const {
    QFile f(registrazione_);
    if (!f.open(QIODevice::ReadOnly) || a <= da) return 0;
    f.seek(da * 2);
    const QByteArray dati = f.read((a - da) * 2);
    int massimo = 0;
    for (qsizetype i = 0; i + 1 < dati.size(); i += 2) {
        // The low byte comes first, and quint8 stops a negative char from spreading its sign: hex
        // bytes 34 FF give FF34, which is -204, so a peak of 204. Widening to int lets -32768
        // become 32768, which qint16 cannot hold.
        const auto v = static_cast<qint16>(static_cast<quint8>(dati[i]) |
                                           (static_cast<quint8>(dati[i + 1]) << 8));
        massimo = std::max(massimo, std::abs(static_cast<int>(v)));
    }
    return massimo;
}

}  // namespace ciarlino::test
