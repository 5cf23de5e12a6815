// From a shape to a closed, outward-wound triangle shell: meshed as a level set, simplified,
// with normals from the shape's gradient.
#pragma once

#include <cstdint>
#include <vector>

#include "forme.h"

namespace personaggi {

struct Maglia {
    std::vector<V3> posizioni;
    std::vector<V3> normali;
    std::vector<std::uint32_t> indici;  // three per triangle, counter-clockwise seen from outside
};

// Meshes the shape at the given voxel size and simplifies it while no point moves more than
// `tolleranza` from the surface. An empty shape gives an empty mesh.
Maglia meshaForma(const Forma& forma, double voxel, double tolleranza, const char* nome = "");

}  // namespace personaggi
