/*
 * Makes a shared material from its two colours and shininess, leaving the name absent for the
 * caller to fill.
 */
#include "characters3d/materiale.h"

namespace ciarlino {

std::shared_ptr<Materiale> Materiale::crea(const QColor& diffuso, const QColor& speculare,
                                           double lucentezza) {
    auto m = std::make_shared<Materiale>();
    m->diffuso = diffuso;
    m->speculare = speculare;
    m->lucentezza = lucentezza;
    return m;
}

}  // namespace ciarlino
