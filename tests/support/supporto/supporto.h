#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

#include "comune/orologio.h"

namespace ciarlino::test {

// A clock that moves only when told to.
class OrologioFinto final {
public:
    explicit OrologioFinto(double inizio = 1000.0) : t_(inizio) {}
    double adesso() const { return t_; }
    void avanza(double secondi) { t_ += secondi; }
    void imposta(double t) { t_ = t; }
    Orologio orologio() {
        return [this] { return t_; };
    }

private:
    double t_;
};

// The private home directory of this test process (created by the test main).
QString casaDiTest();
// Removes everything below the test home, so each test starts from nothing.
void svuotaCasaDiTest();
// Reads a whole file as UTF-8 (empty when it cannot be read).
QString leggiFile(const QString& percorso);
// Writes a whole file (creating folders), returns whether it worked.
bool scriviFile(const QString& percorso, const QByteArray& contenuto);

// Checks `condizione` until it holds or `ms` milliseconds have passed; whether it
// held. Between checks the thread's pending Qt events are handled (a timer fires,
// an object the test exports on the bus answers), then it rests `passoMs`. `tra`,
// when given, runs before every check (a bus connection the test drives itself).
bool aspetta(const std::function<bool()>& condizione, int ms = 5000, int passoMs = 10,
             const std::function<void()>& tra = {});

// The developer messages of one logging category, collected while it lives (one at a
// time: Qt has one message handler).
class MessaggiSviluppo final {
public:
    explicit MessaggiSviluppo(const char* categoria);
    ~MessaggiSviluppo();
    Q_DISABLE_COPY_MOVE(MessaggiSviluppo)
    static QStringList& raccolti();

private:
    QtMessageHandler precedente_;
};

// Called by the test mains before any test runs.
void preparaCasaDiTest();

}  // namespace ciarlino::test
