#include "app/sorgente_notifiche.h"

#include "intake/albero_in_memoria.h"

namespace ciarlino {

std::unique_ptr<Accessibilita> creaSorgenteNotifiche(Scrittore) {
    // No desktop source yet: an empty, trusted notification centre.
    return std::make_unique<AlberoInMemoria>();
}

}  // namespace ciarlino
