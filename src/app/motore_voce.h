#pragma once

#include <memory>

#include "presentation/voce.h"

namespace ciarlino {

// The speech engine the program reads aloud with: the desktop's speech service, reached only
// when the first text is read.
std::unique_ptr<MotoreVoce> creaMotoreVoce();

}  // namespace ciarlino
