/*
 * Simulates talking with a single end time on the injected clock: speaking sets it, stopping
 * resets it, and the query compares the clock with it.
 */
#include "presentation/motore_simulato.h"

#include <limits>

namespace ciarlino {

namespace {
constexpr double maiDetto = -std::numeric_limits<double>::infinity();
}

MotoreSimulato::MotoreSimulato(Orologio orologio, double durata)
    : orologio_(std::move(orologio)), durata_(durata), fine_(maiDetto) {}

void MotoreSimulato::ferma() {
    chiamate_.push_back({orologio_(), QStringLiteral("ferma"), {}, 0});
    fine_ = maiDetto;
}

void MotoreSimulato::parla(const QString& testo, const QStringList& lingue, double tono) {
    const double t = orologio_();
    chiamate_.push_back({t, testo, lingue, tono});
    // Replaces any earlier end instead of queuing: with durata_ 2, texts at 0 and 1 finish at 3,
    // not 4.
    fine_ = t + durata_;
}

bool MotoreSimulato::staParlando() const {
    ++domande_;
    return durata_ > 0 && orologio_() < fine_;
}

}  // namespace ciarlino
