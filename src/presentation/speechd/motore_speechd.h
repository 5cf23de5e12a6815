#pragma once

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "presentation/voce.h"

namespace ciarlino {

// The desktop's speech service (speech-dispatcher, through libspeechd). Every call on the
// service happens on a worker thread of its own, so the UI thread never waits for it: the
// connection is made there (the service may take seconds to start, and libspeechd starts it
// when the desktop has not), and `ferma`/`parla` only queue a request. Nothing connects before
// the first text to read: making the engine and stopping it never reach the service, so a
// program that never reads aloud never starts one. Without a reachable service nothing fails
// and `staParlando` stays false; each new text tries to connect again.
//
// A service that accepts connections but does not answer costs nothing either: before each
// connection the service must answer a probe within `attesaRisposta`, else it counts as
// missing; a request on an open connection that takes longer than that is cut off by shutting
// the connection down (the next call of the UI thread notices), and the engine reconnects for
// the next text. Destroying the engine waits at most `attesaChiusura` for the worker; a worker
// still stuck in the service then ends on its own, touching nothing of the destroyed engine.
class MotoreSpeechd final : public MotoreVoce {
public:
    static constexpr std::chrono::milliseconds attesaRisposta{2000};
    static constexpr std::chrono::milliseconds attesaChiusura{400};

    MotoreSpeechd();
    ~MotoreSpeechd() override;
    Q_DISABLE_COPY_MOVE(MotoreSpeechd)

    void ferma() override;
    void parla(const QString& testo, const QStringList& lingue, double tono) override;
    bool staParlando() const override;
    bool haIniziato() const override;

    // Connects now, in the background, unless connected (the first text does so by itself).
    void collega();
    // Waits up to `attesa` until every request made so far has been handled; whether it was.
    bool attendiQuiete(std::chrono::milliseconds attesa);
    // Waits up to `attesa` for the first connection attempt to end; whether it succeeded.
    bool attendiConnessione(std::chrono::milliseconds attesa);
    // The language codes of the service's voices, as last listed (empty before connecting).
    std::vector<std::string> lingueDisponibili() const;
    // The service's language code chosen for a list of tags among the codes it has voices for
    // ("it-IT" → "it" when only "it" exists); empty when none fits.
    static std::string codiceLingua(const QStringList& lingue,
                                    const std::vector<std::string>& disponibili);

    // What the worker works on; it outlives the engine while the worker runs.
    class Nucleo;

private:
    std::shared_ptr<Nucleo> nucleo_;
    std::thread lavoratore_;
};

}  // namespace ciarlino
