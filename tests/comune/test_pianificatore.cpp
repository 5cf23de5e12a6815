// The schedulers: virtual time for tests and offline rendering, event-loop timers for the app.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <vector>

#include "comune/pianificatore.h"

namespace ciarlino {
namespace {

using namespace std::chrono_literals;

TEST(PianificatoreVirtuale, callsRunInDueOrderWithTheClockAtEach) {
    // The clock starts at 100 seconds, so the times seen below are absolute and not delays.
    PianificatoreVirtuale tempo(100);
    std::vector<std::pair<int, double>> visti;
    // The handles are kept in variables because a destroyed handle cancels its call.
    auto a = tempo.dopo(300ms, [&] { visti.push_back({1, tempo.adesso()}); });
    auto b = tempo.dopo(100ms, [&] { visti.push_back({2, tempo.adesso()}); });
    auto c = tempo.dopo(100ms, [&] { visti.push_back({3, tempo.adesso()}); });
    EXPECT_EQ(tempo.inAttesa(), 3u);
    // Both calls due at 100.1 run and the one due at 100.3 stays booked. The clock still ends on
    // the requested time, although nothing is due then.
    tempo.avanzaFinoA(100.2);
    EXPECT_DOUBLE_EQ(tempo.adesso(), 100.2);
    ASSERT_EQ(visti.size(), 2u);
    EXPECT_EQ(visti[0].first, 2);  // ties run in booking order
    EXPECT_EQ(visti[1].first, 3);
    EXPECT_DOUBLE_EQ(visti[0].second, 100.1);
    EXPECT_TRUE(tempo.eseguiTutto());
    ASSERT_EQ(visti.size(), 3u);
    EXPECT_DOUBLE_EQ(visti[2].second, 100.3);
}

TEST(PianificatoreVirtuale, destroyedHandle_cancelsTheCall) {
    PianificatoreVirtuale tempo;
    int n = 0;
    auto a = tempo.dopo(1s, [&] { ++n; });
    // The booking leaves the queue at once, not when its time comes.
    a.reset();
    EXPECT_EQ(tempo.inAttesa(), 0u);
    tempo.eseguiTutto();
    EXPECT_EQ(n, 0);
}

TEST(PianificatoreVirtuale, callMayReplaceItsOwnHandle) {
    PianificatoreVirtuale tempo;
    std::unique_ptr<Appuntamento> h;
    int n = 0;
    std::function<void()> passo = [&] {
        // The assignment destroys the handle of the call that is running, which must not disturb
        // the booking just made. Three calls 10 ms apart end at 30,000,000 ns.
        if (++n < 3) h = tempo.dopo(10ms, passo);
    };
    h = tempo.dopo(10ms, passo);
    tempo.eseguiTutto();
    EXPECT_EQ(n, 3);
    EXPECT_EQ(tempo.trascorsi(), 30'000'000);
}

TEST(Ripetizione, repeatsEveryIntervalUntilStopped_andMayStopOrDestroyItselfFromItsCall) {
    PianificatoreVirtuale tempo;
    std::vector<std::int64_t> visti;  // nanoseconds
    Ripetizione ogni(tempo, 80ms, [&] { visti.push_back(tempo.trascorsi()); });
    EXPECT_FALSE(ogni.attiva());
    ogni.avvia();
    // Stops between the third call at 240 ms and a fourth that would be due at 320.
    tempo.avanzaFinoA(0.25);
    EXPECT_EQ(visti, (std::vector<std::int64_t>{80'000'000, 160'000'000, 240'000'000}));
    ogni.avvia();  // started again: one interval from now, never two bookings
    // The restart at 250 ms moves the next call to 330. Had the booking for 320 survived, there
    // would be five calls by 340 and not four.
    tempo.avanzaFinoA(0.34);
    EXPECT_EQ(visti.size(), 4u);
    ogni.ferma();
    EXPECT_FALSE(ogni.attiva());
    EXPECT_EQ(tempo.inAttesa(), 0u);

    // The call needs the address of the object it belongs to, so it reads this pointer by
    // reference, and the pointer is set before the start.
    Ripetizione* ferma = nullptr;
    Ripetizione sola(tempo, 10ms, [&] { ferma->ferma(); });
    ferma = &sola;
    sola.avvia();
    // Running everything can end only because the call stops its own repetition; otherwise there
    // would be another booking after each call.
    EXPECT_TRUE(tempo.eseguiTutto());
    EXPECT_FALSE(sola.attiva());

    int chiamate = 0;
    std::unique_ptr<Ripetizione> distrutta;
    distrutta = std::make_unique<Ripetizione>(tempo, 10ms, [&] {
        ++chiamate;
        // This destroys the owner of the running call, so the counter goes up first and nothing
        // captured is used afterwards.
        distrutta.reset();
    });
    distrutta->avvia();
    EXPECT_TRUE(tempo.eseguiTutto());
    EXPECT_EQ(chiamate, 1);
}

TEST(Pausa, secondsToWholeNanosecondsTowardZero) {
    EXPECT_EQ(inNanosecondi(0.2).count(), 200'000'000);
    EXPECT_EQ(inNanosecondi(9.0).count(), 9'000'000'000);
    // 1.9 nanoseconds become 1, where rounding to the nearest would give 2.
    EXPECT_EQ(inNanosecondi(1e-9 * 1.9).count(), 1);
}

TEST(PianificatoreQt, firesOnTheEventLoopNeverEarly) {
    PianificatoreQt pianificatore;
    QElapsedTimer orologio;
    orologio.start();
    // Stays at -1 if the call never comes, so the final check fails.
    qint64 dopo = -1;
    QEventLoop ciclo;
    auto h = pianificatore.dopo(30ms, [&] {
        dopo = orologio.elapsed();
        ciclo.quit();
    });
    // Ends the loop after five seconds at the latest, so a lost call fails the test instead of
    // hanging it.
    QTimer::singleShot(5000, &ciclo, &QEventLoop::quit);
    ciclo.exec();
    EXPECT_GE(dopo, 30);
}

TEST(PianificatoreQt, destroyedHandle_neverFires) {
    PianificatoreQt pianificatore;
    int n = 0;
    auto h = pianificatore.dopo(1ms, [&] { ++n; });
    h.reset();
    QEventLoop ciclo;
    // Waits well past the 1 ms of the cancelled call, giving it time to show up if it were still
    // booked.
    QTimer::singleShot(30, &ciclo, &QEventLoop::quit);
    ciclo.exec();
    EXPECT_EQ(n, 0);
}

TEST(PianificatoreQt, callMayDestroyItsOwnScheduler) {
    // As a scene does when its alFine discards it: the timer's own handler is still running.
    auto pianificatore = std::make_unique<PianificatoreQt>();
    std::unique_ptr<Appuntamento> h;
    bool chiamata = false;
    QEventLoop ciclo;
    h = pianificatore->dopo(1ms, [&] {
        chiamata = true;
        // The handle goes before its scheduler, both from inside the call they serve.
        h.reset();
        pianificatore.reset();
        ciclo.quit();
    });
    QTimer::singleShot(5000, &ciclo, &QEventLoop::quit);
    ciclo.exec();
    EXPECT_TRUE(chiamata);
    EXPECT_EQ(pianificatore, nullptr);
    // The deferred deletion happens here; ASan reports any use after free.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace ciarlino

TEST(PianificatoreQt, chainOfCallsEachReplacingTheLastHandle_runsToTheEnd) {
    // A sequence books its next step from inside the current one and drops the old
    // handle; the old handle must not cancel the new booking, whose timer may reuse its id.
    ciarlino::PianificatoreQt pianificatore;
    std::unique_ptr<ciarlino::Appuntamento> prossimo;
    int passi = 0;
    QEventLoop ciclo;
    std::function<void()> passo = [&] {
        // The fifth step books nothing and ends the loop. If the chain broke earlier, the guard
        // timer would end it with a lower count.
        if (++passi == 5) {
            ciclo.quit();
            return;
        }
        // The new booking is made first and the old handle is destroyed after it, by the
        // assignment, so for a moment both exist.
        prossimo = pianificatore.dopo(std::chrono::milliseconds(1), passo);
    };
    prossimo = pianificatore.dopo(std::chrono::milliseconds(1), passo);
    QTimer::singleShot(5000, &ciclo, &QEventLoop::quit);
    ciclo.exec();
    EXPECT_EQ(passi, 5);
}
