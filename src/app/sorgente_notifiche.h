#pragma once

#include <memory>

#include "comune/scrittore.h"
#include "intake/accessibilita.h"

namespace ciarlino {

// The notification source the program watches: the desktop's live notifications.
std::unique_ptr<Accessibilita> creaSorgenteNotifiche(Scrittore registro);

}  // namespace ciarlino
