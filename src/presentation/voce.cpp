/*
 * Reads texts aloud through the engine it owns, silencing the previous speech before the next
 * starts and working out the languages anew for each text.
 */
#include "presentation/voce.h"

#include <QLocale>
#include <utility>

namespace ciarlino {

Voce::Voce(std::unique_ptr<MotoreVoce> motore, Lingue lingue)
    : motore_(std::move(motore)), lingue_(std::move(lingue)) {}

Voce::~Voce() = default;

void Voce::leggi(const QString& testo) {
    motore_->ferma();
    // Checked after the stop, so an empty text still silences the engine and never reaches
    // `parla`.
    if (testo.isEmpty()) return;
    motore_->parla(testo, lingueDaProvare(lingue_ ? lingue_() : QStringList()), tono);
}

void Voce::ferma() { motore_->ferma(); }

bool Voce::staParlando() const { return motore_->staParlando(); }

bool Voce::haIniziato() const { return motore_->haIniziato(); }

bool Voce::primoSilenzio() { return !std::exchange(silenzioDetto_, true); }

QStringList Voce::lingueDaProvare(const QStringList& preferite) {
    QStringList lingue;
    // "C" and "POSIX" name no language: treat them as no preference.
    if (!preferite.isEmpty() && !preferite.first().isEmpty() &&
        preferite.first() != QLatin1String("C") && preferite.first() != QLatin1String("POSIX")) {
        lingue << preferite.first();
    }
    // A first preference of "en-US" gives "en-US", "it-IT"; a first preference of "it-IT" stays a
    // single entry.
    if (!lingue.contains(QStringLiteral("it-IT"))) lingue << QStringLiteral("it-IT");
    return lingue;
}

QStringList Voce::lingueDiSistema() { return QLocale::system().uiLanguages(); }

}  // namespace ciarlino
