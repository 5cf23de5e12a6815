#pragma once
// The private headless desktop of scripts/desktop-headless.sh as tests use it:
// started by the test, every process it starts stopped by its own pid.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

namespace ciarlino::test {

// scripts/desktop-headless.sh of this source tree.
QString scriptDesktop();

struct Esito {
    int codice = -1;
    QString uscita;
};

// One desktop, with the notification daemon `demone` (dunst or xfce4-notifyd),
// stopped by the destructor.
class Desktop final {
public:
    explicit Desktop(const QString& demone = QStringLiteral("dunst"), int avvioMs = 30000);
    ~Desktop();
    Q_DISABLE_COPY_MOVE(Desktop)

    bool avviato() const { return avviato_; }
    QString cartella() const { return cartella_->path(); }
    QString casa() const { return ambiente_.value("HOME"); }
    // The environment of a program on the desktop: the test's own, with the
    // desktop's variables, and without the test runner's display settings.
    const QProcessEnvironment& ambiente() const { return ambiente_; }

    // Runs a command on the desktop and waits for it; its output and exit code
    // (-1 when it crashed or took longer than `ms`).
    Esito esegui(const QStringList& comando, int ms = 10000) const;
    // A process kept running for the test (ciarlino, dbus-monitor, a service).
    std::unique_ptr<QProcess> lancia(const QStringList& comando) const;

private:
    std::unique_ptr<QTemporaryDir> cartella_;
    QProcessEnvironment ambiente_;
    bool avviato_ = false;
};

}  // namespace ciarlino::test
