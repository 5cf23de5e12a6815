#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ciarlino {

// A material as a part file's material library gives it.
struct MaterialeObj {
    std::optional<QString> nome;  // none for faces that name no material
    std::array<float, 3> diffuso{0.8f, 0.8f, 0.8f};
    std::array<float, 3> speculare{0.0f, 0.0f, 0.0f};
    float lucentezza = 0.0f;  // the library's Ns (0 to 1000)
};

struct VerticeObj {
    std::array<float, 3> posizione{};
    std::array<float, 3> normale{};
};

// The triangles of one object that share one material.
struct PezzoObj {
    int materiale = 0;                  // index into OggettoObj::materiali
    std::vector<std::uint32_t> indici;  // three per triangle, into OggettoObj::vertici
};

// One object ("o" or "g") of a part file, as one indexed triangle mesh with its own ordered
// material list, the way the scene graph holds one geometry.
struct OggettoObj {
    QString nome;
    std::vector<VerticeObj> vertici;
    std::vector<MaterialeObj> materiali;
    std::vector<PezzoObj> pezzi;  // one per entry of `materiali`, in the same order
};

struct ParteObj {
    std::vector<OggettoObj> oggetti;  // in file order
};

// Reads a Wavefront OBJ file and the material libraries it names (looked up beside it).
// Polygons are triangulated; vertices without a normal get the area-weighted normal of the
// faces around their position. Nothing when the file cannot be read or parsed, or holds no
// triangle; a missing material library leaves its faces with unnamed materials.
std::optional<ParteObj> leggiParteObj(const QString& percorso);

}  // namespace ciarlino
