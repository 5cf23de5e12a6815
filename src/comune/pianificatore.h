#pragma once

#include <QtGlobal>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "comune/orologio.h"

namespace ciarlino {

// A booked call. Destroying the handle cancels the call if it has not run yet; destroying it
// from inside the call itself is allowed. A handle must not outlive its scheduler.
class Appuntamento {
public:
    virtual ~Appuntamento() = default;
};

// Runs timed steps on the thread that books them, without blocking it. Sequences take one of
// these so that a test can run them in virtual time.
class Pianificatore {
public:
    virtual ~Pianificatore() = default;
    // Calls `azione` once, after `attesa` (never earlier), on the booking thread. The call
    // happens only while the returned handle lives.
    virtual std::unique_ptr<Appuntamento> dopo(std::chrono::nanoseconds attesa,
                                               std::function<void()> azione) = 0;
};

// A call repeated every `intervallo` while it is running, as a repeating timer makes it: each
// call is booked when the previous one runs. Holders of a scheduler use it for their polls.
class Ripetizione final {
public:
    Ripetizione(Pianificatore& pianificatore, std::chrono::nanoseconds intervallo,
                std::function<void()> azione);
    Q_DISABLE_COPY_MOVE(Ripetizione)

    // Starts it, or starts it again: the next call comes one interval from now.
    void avvia();
    void ferma() { prossima_.reset(); }
    bool attiva() const { return prossima_ != nullptr; }

private:
    void scatta();

    Pianificatore& pianificatore_;
    std::chrono::nanoseconds intervallo_;
    std::function<void()> azione_;
    std::unique_ptr<Appuntamento> prossima_;
};

// Seconds as whole nanoseconds, rounded toward zero (how every wait of the scene is measured).
inline std::chrono::nanoseconds inNanosecondi(double secondi) {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(secondi * 1e9));
}

// The event loop's timers (precise timers, whole milliseconds rounded up).
class PianificatoreQt final : public Pianificatore {
public:
    PianificatoreQt();
    ~PianificatoreQt() override;
    Q_DISABLE_COPY_MOVE(PianificatoreQt)

    std::unique_ptr<Appuntamento> dopo(std::chrono::nanoseconds attesa,
                                       std::function<void()> azione) override;

    struct Stato;  // shared with the handles, which must not outlive it

private:
    std::shared_ptr<Stato> stato_;
};

// The scheduler a holder was given, or the event loop's own when it was given none.
class PianificatoreScelto final {
public:
    explicit PianificatoreScelto(Pianificatore* dato)
        : proprio_(dato ? nullptr : std::make_unique<PianificatoreQt>()),
          usato_(dato ? *dato : *proprio_) {}
    Q_DISABLE_COPY_MOVE(PianificatoreScelto)

    Pianificatore& operator*() const { return usato_; }
    Pianificatore* operator->() const { return &usato_; }

private:
    std::unique_ptr<Pianificatore> proprio_;
    Pianificatore& usato_;
};

// Virtual time for tests and for rendering a scene offline: nothing runs until told to, and
// then the booked calls run in the order of their due times (ties: in booking order), with the
// clock set to each call's due time.
class PianificatoreVirtuale final : public Pianificatore {
public:
    // `inizio` is the clock's reading (seconds) before anything has run.
    explicit PianificatoreVirtuale(double inizio = 0);
    ~PianificatoreVirtuale() override;
    Q_DISABLE_COPY_MOVE(PianificatoreVirtuale)

    std::unique_ptr<Appuntamento> dopo(std::chrono::nanoseconds attesa,
                                       std::function<void()> azione) override;

    // The current virtual time, in seconds, and a clock that reads it.
    double adesso() const;
    Orologio orologio() const;
    // Nanoseconds elapsed since `inizio`.
    std::int64_t trascorsi() const;

    // Runs the earliest booked call; false when none is booked.
    bool eseguiProssimo();
    // Runs every call due up to `t` (seconds on the clock), then sets the clock to t.
    void avanzaFinoA(double t);
    // Runs calls until none is left or `massimo` have run; false when stopped by the limit.
    bool eseguiTutto(int massimo = 1000000);
    // How many calls are booked and not yet run.
    std::size_t inAttesa() const;

    struct Stato;  // shared with the handles, which must not outlive it

private:
    std::shared_ptr<Stato> stato_;
};

}  // namespace ciarlino
