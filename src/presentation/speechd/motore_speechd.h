#pragma once

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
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
class MotoreSpeechd final : public MotoreVoce {
public:
    MotoreSpeechd();
    ~MotoreSpeechd() override;
    Q_DISABLE_COPY_MOVE(MotoreSpeechd)

    void ferma() override;
    void parla(const QString& testo, const QStringList& lingue, double tono) override;
    bool staParlando() const override;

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

    // Called by the service's event thread.
    void evento(std::size_t messaggio, int tipo);

private:
    struct Richiesta {
        enum class Tipo { ferma, parla, collega };
        Tipo tipo = Tipo::ferma;
        std::string testo;
        QStringList lingue;
        int tono = 0;
        unsigned long generazione = 0;
    };

    void lavora();
    bool connetti();
    bool prova();  // connetti(), noting the outcome
    void chiudi();
    void esegui(const Richiesta& r);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Richiesta> coda_;
    bool fine_ = false;
    bool tentato_ = false;  // first connection attempt over
    bool connesso_ = false;
    unsigned long generazione_ = 0;  // of the newest request
    unsigned long inLavoro_ = 0;     // generation of the text being handed over (0: none)
    bool occupato_ = false;          // a request is being handled
    std::size_t attuale_ = 0;        // id of the message being spoken (0: none)
    std::set<std::size_t> finiti_;   // ids that have ended or were cancelled

    // Worker thread only.
    void* connessione_ = nullptr;  // SPDConnection (an unnamed struct: no forward declaration)
    bool mancaDetto_ = false;      // the missing service was logged since the last connection
    std::vector<std::string> lingueDisponibili_;

    std::thread lavoratore_;
};

}  // namespace ciarlino
