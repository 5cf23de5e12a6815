#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "figura/figura_scena.h"

namespace ciarlino::anteprima {

// One scene as the preview tool plays it.
struct Copione {
    QString titolo;
    QString testo;
    QString personaggio;
    bool grafica3D = true;
    double larghezza = 800;  // the overlay, in points
    double altezza = 200;
    double scala = 1;  // device pixel ratio
    QColor sfondo;     // invalid: transparent frames
    bool leggiAVoce = false;
    double durataVoce = 0;    // seconds the stand-in voice speaks each text
    CreaFigura creaFigura3D;  // the 3D figures; none: the scene shows its flat figure
};

// The start of the virtual clock: a fixed moment, so every run draws the same frames.
constexpr double inizioScena = 1767225600.0;  // 1 January 2026, 00:00 UTC

// Plays the scene once in virtual time, from its start to its end, and calls `fotogramma` with
// the frame at each of `quando` (seconds from the start, ascending). Returns the scene's length.
double recita(const Copione& copione, const std::vector<double>& quando,
              const std::function<void(double t, const QImage& fotogramma)>& fotogramma);

// The instants of a whole scene of length `durata` at `fps` frames per second, from 0.
std::vector<double> cadenza(double durata, int fps);

}  // namespace ciarlino::anteprima
