/*
 * Backs the settings window with FinestraImpostazioni; mostraFinestraImpostazioni casts unchecked,
 * so it must receive a window made by creaFinestraImpostazioni.
 */
#include "app/finestra_impostazioni_app.h"
#include "settings/vista/finestra_impostazioni.h"

namespace ciarlino {

std::unique_ptr<QWidget> creaFinestraImpostazioni(std::function<void(Personaggio)> anteprima) {
    return std::make_unique<FinestraImpostazioni>(std::move(anteprima));
}

void mostraFinestraImpostazioni(QWidget& finestra) {
    static_cast<FinestraImpostazioni&>(finestra).mostra();
}

}  // namespace ciarlino
