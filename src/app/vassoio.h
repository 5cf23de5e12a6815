#pragma once

namespace ciarlino {

// Whether an XEmbed system tray runs on the X display (a client owns
// _NET_SYSTEM_TRAY_S<n>); false on other platforms.
bool vassoioXEmbedPresente();

}  // namespace ciarlino
