#pragma once

#include "intake/bus/messaggio_bus.h"

struct sd_bus_message;

namespace ciarlino {

// The header fields of an sd-bus message; with conCorpo, also its arguments,
// read generically along its signature (see MessaggioBus). A body that cannot
// be read leaves the arguments empty, which no decoder accepts.
MessaggioBus leggiMessaggio(sd_bus_message* m, bool conCorpo);

}  // namespace ciarlino
