#pragma once

#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

#include "presentation/animazione.h"

class QPainter;

namespace ciarlino {

// What the scene tells its character at every frame.
struct FlagFigura {
    bool camminando = false;  // walking
    bool guarda = false;      // facing the user
    bool uscita = false;      // turned to walk back out to the right
    bool boccaAperta = false;
    friend bool operator==(const FlagFigura&, const FlagFigura&) = default;
};

// The character of a scene with 3D graphics on, as the scene sees it.
//
// Contract for implementations:
// - `disegna` is called on the UI thread once per rendered frame while the scene is shown,
//   with the painter in the overlay's logical coordinates (points, y down) and possibly a
//   device pixel ratio above 1; it draws the character to fill `scatola` (165 × 112.2 points,
//   placed and moved by the scene) and may draw nothing outside it. It must leave the
//   painter's state as it found it.
// - `flag` holds the scene's current flags; the figure reacts to each change (once per change,
//   in the order camminando, boccaAperta, guarda, uscita) and keeps its own motion going from
//   `t`, the scene's clock in seconds since the Unix epoch. Frames may be skipped or repeated;
//   t never goes backwards within one scene.
// - The scene never mirrors the figure: while `uscita` is true the figure turns to face right
//   by itself.
// - One figure per scene, made when the scene is made and destroyed with it; nothing is
//   called on destruction.
class FiguraScena {
public:
    virtual ~FiguraScena() = default;
    virtual void disegna(QPainter& p, const QRectF& scatola, const FlagFigura& flag, double t) = 0;
};

// The stand-in used until a 3D character can be shown: the flat dinosaur fitted into the box
// (bottom-aligned, centred), mirrored while `uscita` because it cannot turn, with the mouth
// and pupil animations driven by the flag changes it sees.
class FiguraPiatta final : public FiguraScena {
public:
    FiguraPiatta() = default;
    Q_DISABLE_COPY_MOVE(FiguraPiatta)
    void disegna(QPainter& p, const QRectF& scatola, const FlagFigura& flag, double t) override;

private:
    bool primo_ = true;
    FlagFigura ultimi_;
    ValoreAnimato bocca_;
    ValoreAnimato sorriso_{1};
    ValoreAnimato sguardo_;
};

// Makes the 3D figure for a character name (the scene's `personaggio`, unchanged).
using CreaFigura = std::function<std::unique_ptr<FiguraScena>(const QString& personaggio)>;

}  // namespace ciarlino
