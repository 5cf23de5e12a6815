#pragma once

#include <QRectF>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QPainter;

namespace ciarlino {

// One of the four flags, in the order in which changes of one instant are passed on.
enum class Segnale { camminando, boccaAperta, guarda, uscita };

// Every flag, in that order: whoever passes changes on walks this list.
inline constexpr std::array<Segnale, 4> segnali{Segnale::camminando, Segnale::boccaAperta,
                                                Segnale::guarda, Segnale::uscita};

// The four states a scene drives its character with, by name or by `Segnale`.
struct FlagFigura {
    bool camminando = false;  // walking
    bool guarda = false;      // facing the user
    bool uscita = false;      // turned to walk back out to the right
    bool boccaAperta = false;

    bool& operator[](Segnale s) { return this->*campo(s); }
    bool operator[](Segnale s) const { return this->*campo(s); }
    friend bool operator==(const FlagFigura&, const FlagFigura&) = default;

private:
    static constexpr bool FlagFigura::*campo(Segnale s) {
        switch (s) {
            case Segnale::camminando:
                return &FlagFigura::camminando;
            case Segnale::boccaAperta:
                return &FlagFigura::boccaAperta;
            case Segnale::guarda:
                return &FlagFigura::guarda;
            case Segnale::uscita:
                break;
        }
        return &FlagFigura::uscita;
    }
};

// The character of a scene, as the scene sees it.
//
// Contract for implementations:
// - A figure starts with every flag false. `cambia` is called by the scene when a flag takes a
//   new value, with the scene time t of that change (seconds on the scene's clock), not the
//   time of the frame that follows: at the scene's start for the flags that start true, then
//   once per change. Changes of one instant come in the order camminando, boccaAperta, guarda,
//   uscita. A call never repeats the value a flag already has.
// - `disegna` is called on the UI thread for a frame at time t, with the painter in the
//   overlay's logical coordinates (points, y down), possibly at a device pixel ratio above 1;
//   it draws the character to fill `scatola` (placed and moved by the scene) and nothing
//   outside it, and leaves the painter's state as it found it. What it draws depends only on
//   the changes passed so far and on t, never on which frames were drawn before: frames may
//   be skipped or repeated.
// - t never goes backwards within one scene, across both calls.
// - The scene never mirrors the figure: while `uscita` is true the figure turns to face right
//   by itself.
// - One figure per scene, made when the scene is made and destroyed with it; nothing is
//   called on destruction.
class FiguraScena {
public:
    virtual ~FiguraScena() = default;
    virtual void cambia(Segnale quale, bool valore, double t) = 0;
    virtual void disegna(QPainter& p, const QRectF& scatola, double t) = 0;
};

// Makes the figure for a character name (the scene's `personaggio`, unchanged).
using CreaFigura = std::function<std::unique_ptr<FiguraScena>(const QString& personaggio)>;

}  // namespace ciarlino
