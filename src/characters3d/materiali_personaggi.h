#pragma once

#include <memory>
#include <vector>

#include "characters3d/materiale.h"
#include "characters3d/nodo.h"
#include "comune/scrittore.h"

namespace ciarlino {

// The palette's materials, one instance per entry of `vociTavolozza()` and in its order, built
// on first use and never changed afterwards: every part of every character that names a key
// shares that key's instance.
const std::vector<std::shared_ptr<Materiale>>& mappaMateriali();

// Paints every geometry of `nodo`'s subtree (the node included) from the palette: each material
// whose name asks for a key (see `voceDelMateriale`) is replaced by that key's material, in
// place in the geometry's list. A material with no name, or a name with no key, stays as the
// file gave it and is reported on `registro` as "materiale non riconosciuto: " + its name, or
// "(senza nome)".
void applicaMateriali(Nodo& nodo, const Scrittore& registro);

}  // namespace ciarlino
