#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "settings/personaggio.h"

namespace ciarlino {

// The settings window as the shell holds it: made once, kept, shown again.
// anteprima plays one character's preview.
std::unique_ptr<QWidget> creaFinestraImpostazioni(std::function<void(Personaggio)> anteprima);

// Shows the window (its lists reloaded), raised and activated.
void mostraFinestraImpostazioni(QWidget& finestra);

}  // namespace ciarlino
