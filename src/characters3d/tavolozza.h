#pragma once

#include <QString>
#include <array>
#include <optional>
#include <span>

namespace ciarlino {

// One colour of the palette every loaded character is painted from (Blinn, alpha 1).
struct VoceTavolozza {
    const char* chiave;
    std::array<float, 3> diffuso;  // sRGB red, green, blue
    float speculare;               // white level of the grey specular colour
    float lucentezza;              // 0 to 1
};

// The 28 palette entries. No key occurs inside another key.
std::span<const VoceTavolozza> vociTavolozza();

// The palette entry a part file's material name asks for: a name asks for a key when it
// contains the key's characters in a row (case-sensitive). When a name contains several keys
// ("rosa_guancia"), the key that starts first in the name wins, so a name always means the
// same colour whatever order the palette is kept in; two keys cannot start at the same place,
// since neither would then contain the other. None when the name contains no key.
std::optional<std::size_t> voceDelMateriale(const QString& nome);

}  // namespace ciarlino
