#pragma once

#include <array>

namespace ciarlino {

// The characters the program ships, in the catalogue's order (the settings' tests hold the
// catalogue to the same folders).
inline constexpr std::array<const char*, 8> personaggiSpediti = {
    "dino", "gatto", "cane", "astronauta", "robot", "pinguino", "fantasmino", "panda"};

}  // namespace ciarlino
