#include "app/sorgente_notifiche.h"

#include "intake/bus/centro_notifiche_bus.h"

namespace ciarlino {

std::unique_ptr<Accessibilita> creaSorgenteNotifiche(Scrittore registro) {
    // The desktop's notifications as they travel over the session bus.
    return std::make_unique<CentroNotificheBus>(std::move(registro));
}

}  // namespace ciarlino
