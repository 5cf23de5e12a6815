/*
 * Creates the scene's root node, which avanza dereferences without a check.
 */
#include "characters3d/scena.h"

namespace ciarlino {

Scena::Scena() : radice_(Nodo::crea()) {}

}  // namespace ciarlino
