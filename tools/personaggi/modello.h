// A character as the generator models it: parts made of coloured shells, with their roles and
// pivots, before meshing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forme.h"

namespace personaggi {

struct Guscio {
    std::string materiale;  // a palette key
    Forma forma;
    double voxel = 0.02;
};

struct Parte {
    std::string file;
    std::string ruolo;
    std::string gruppo;  // "testa" or "corpo"
    int fase = 0;
    std::optional<V3> perno;
    std::vector<Guscio> gusci;
};

struct Modello {
    std::string nome;
    V3 testaPerno;
    std::vector<Parte> parti;
};

// The eight characters, in catalogue order.
std::vector<Modello> tuttiIModelli();

}  // namespace personaggi
