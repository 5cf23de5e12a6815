#pragma once

#include <benchmark/benchmark.h>

#include <QString>

#include "characters3d/dino_animabile.h"

namespace ciarlino {

// One whole scene per iteration through the 3D host, as the overlay paints it: 6.23 s with no
// reading aloud and an empty text, at 60 frames per second into a 1280 × 224 overlay at device
// pixel ratio 2, every flag change at its time. Reports "core", the process's CPU time over
// the scene's length. The figure is the one the host chooses for `nome` with `carica`.
void misuraScenaIntera(benchmark::State& stato, const QString& nome,
                       const CaricaPersonaggio& carica);

}  // namespace ciarlino
