#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "comune/orologio.h"
#include "presentation/voce.h"

namespace ciarlino {

// A speech engine that makes no sound: each text counts as spoken for a set time of an
// injected clock, so a scene in virtual time (the preview tool, tests, benchmarks) sees the
// talking as it would with a real voice. It keeps every request, for checks; it is meant for
// a few scenes, not for a program's lifetime.
class MotoreSimulato final : public MotoreVoce {
public:
    struct Chiamata {
        double t;      // the clock's reading
        QString cosa;  // "ferma", or the text
        QStringList lingue;
        double tono = 0;
    };

    // `durata`: seconds each text is spoken (infinity: until stopped; 0: it never speaks).
    MotoreSimulato(Orologio orologio, double durata);
    Q_DISABLE_COPY_MOVE(MotoreSimulato)

    void ferma() override;
    void parla(const QString& testo, const QStringList& lingue, double tono) override;
    bool staParlando() const override;

    const std::vector<Chiamata>& chiamate() const { return chiamate_; }
    // How many times `staParlando` was asked.
    int domande() const { return domande_; }

private:
    Orologio orologio_;
    double durata_;
    double fine_;
    std::vector<Chiamata> chiamate_;
    mutable int domande_ = 0;
};

}  // namespace ciarlino
