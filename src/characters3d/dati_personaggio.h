#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace ciarlino {

// One part of a character: a piece of the figure loaded from its own part file.
struct DatiParte {
    QString file;    // part file name without ".obj"; also the key of the loaded part
    QString ruolo;   // "mascella", "bocca", "coda", "gamba", "braccio", "orecchio", "occhio", or
                     // any other text for a part that only stands
    QString gruppo;  // "testa": turns with the head; anything else: belongs to the body
    int fase = 0;    // 0 swings one way first, any other value the opposite way
    std::optional<std::array<double, 3>> perno;  // pivot in model space; none: the model origin
};

// A character's description file, decoded.
struct DatiPersonaggio {
    QString nome;  // kept as written; loading and rigging use the requested name
    std::array<double, 3> testaPerno{};
    // The bounding box: at least 2 numbers each (x and y are what the rig uses), 3 by convention.
    std::vector<double> min;
    std::vector<double> max;
    std::vector<DatiParte> parti;
};

// Decodes a description strictly: every key is required (except a part's `perno`, which may be
// absent or null), extra keys are ignored, and a value of the wrong JSON type (an integer field
// given 1.5, a list holding a string) makes the whole description invalid, as does a pivot of
// fewer than 3 numbers or a box corner of fewer than 2. Numbers beyond 3 are kept for `min`
// and `max` and dropped for pivots.
std::optional<DatiPersonaggio> decodificaPersonaggio(const QByteArray& json);

}  // namespace ciarlino
