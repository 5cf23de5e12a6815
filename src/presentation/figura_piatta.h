#pragma once

#include "figura/figura_scena.h"
#include "presentation/animazione.h"

namespace ciarlino {

// The stand-in used until a 3D character can be shown: the flat dinosaur fitted into the box
// (bottom-aligned, centred), mirrored while `uscita` because it cannot turn. Its mouth and
// pupils move only on the changes it is told of, from the time of each change, so a frame
// depends on nothing but those changes and its own time.
class FiguraPiatta final : public FiguraScena {
public:
    FiguraPiatta() = default;
    Q_DISABLE_COPY_MOVE(FiguraPiatta)

    void cambia(Segnale quale, bool valore, double t) override;
    void disegna(QPainter& p, const QRectF& scatola, double t) override;

private:
    FlagFigura flag_;
    ValoreAnimato bocca_;
    ValoreAnimato sorriso_{1};
    ValoreAnimato sguardo_;
};

}  // namespace ciarlino
