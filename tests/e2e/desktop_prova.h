#pragma once
// The private headless desktop of scripts/desktop-headless.sh as end-to-end tests
// use it: started by the test, every process it starts stopped by its own pid.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "supporto/supporto.h"

namespace ciarlino {

inline const QString script = QStringLiteral(CIARLINO_SCRIPT_DESKTOP);
// CIARLINO_ESEGUIBILE in the environment runs another build (an unsanitised one, to measure).
inline const QString eseguibile =
    qEnvironmentVariable("CIARLINO_ESEGUIBILE", QStringLiteral(CIARLINO_ESEGUIBILE));

using test::aspetta;

struct Esito {
    int codice = -1;
    QString uscita;
};

// One desktop of scripts/desktop-headless.sh, stopped by the destructor.
class Desktop final {
public:
    explicit Desktop(const QString& demone) {
        cartella_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/ciarlino-e2e-XXXXXX");
        avviato_ = esegui({script, "avvia", cartella_->path(), demone}, 30000).codice == 0;
        if (!avviato_) return;
        // The variables of the desktop: lines of the form export NOME='valore'.
        const QString testo = test::leggiFile(cartella_->path() + "/ambiente");
        static const QRegularExpression riga(QStringLiteral("^export ([A-Z_]+)='([^']*)'$"),
                                             QRegularExpression::MultilineOption);
        ambiente_ = QProcessEnvironment::systemEnvironment();
        ambiente_.remove("WAYLAND_DISPLAY");
        ambiente_.remove("XDG_DOWNLOAD_DIR");
        // The test runner's own offscreen platform is not for the programs on the desktop.
        ambiente_.remove("QT_QPA_PLATFORM");
        for (auto it = riga.globalMatch(testo); it.hasNext();) {
            const auto m = it.next();
            ambiente_.insert(m.captured(1), m.captured(2));
        }
    }
    ~Desktop() {
        if (avviato_) esegui({script, "ferma", cartella_->path()}, 30000);
    }
    Q_DISABLE_COPY_MOVE(Desktop)

    bool avviato() const { return avviato_; }
    QString cartella() const { return cartella_->path(); }
    QString casa() const { return ambiente_.value("HOME"); }
    const QProcessEnvironment& ambiente() const { return ambiente_; }

    Esito esegui(const QStringList& comando, int ms = 10000) const {
        QProcess p;
        if (!ambiente_.isEmpty()) p.setProcessEnvironment(ambiente_);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(comando.first(), comando.mid(1));
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished();
            return {-1, QString::fromUtf8(p.readAll())};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAll()).trimmed()};
    }

    // A process kept running for the test (ciarlino, dbus-monitor, the GTK service).
    std::unique_ptr<QProcess> lancia(const QStringList& comando) const {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(ambiente_);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(comando.first(), comando.mid(1));
        p->waitForStarted();
        return p;
    }

private:
    std::unique_ptr<QTemporaryDir> cartella_;
    QProcessEnvironment ambiente_;
    bool avviato_ = false;
};

inline void termina(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
}

// The text a process has written so far.
inline QString letto(QProcess& p, QString& accumulato) {
    p.waitForReadyRead(0);
    accumulato += QString::fromUtf8(p.readAll());
    return accumulato;
}

}  // namespace ciarlino
