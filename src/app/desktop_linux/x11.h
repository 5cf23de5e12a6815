#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <cstdlib>
#include <memory>

namespace ciarlino::x11 {

// A reply of xcb, freed with it.
struct Libera {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Risposta = std::unique_ptr<T, Libera>;

// Qt's own connection to the X server; null when the program does not run on X11 (Wayland,
// offscreen).
xcb_connection_t* connessioneDiQt();

// The screen named by the display name (":0.1" is screen 1), which is the one Qt uses.
int schermoDelDisplay();

// The atom named `nome`; XCB_ATOM_NONE when it cannot be had (or, with `soloSeEsiste`, when no
// client has made it yet).
xcb_atom_t atomo(xcb_connection_t* c, const QByteArray& nome, bool soloSeEsiste);

// Whether some client owns the selection.
bool haProprietario(xcb_connection_t* c, xcb_atom_t selezione);

// The compositing manager's selection on `schermo`: _NET_WM_CM_S<n>.
QByteArray selezioneCompositore(int schermo);

// Whether the program's X server is XWayland (it offers the XWAYLAND extension).
bool suXWayland();

// Whether a compositing manager runs on the X screen the program uses (it owns
// _NET_WM_CM_S<n>); off X11 (Wayland, offscreen) translucency is taken as given.
bool compositoreAttivo();

// Whether an XEmbed system tray runs on the X display (a client owns _NET_SYSTEM_TRAY_S0);
// false off X11.
bool vassoioXEmbedPresente();

}  // namespace ciarlino::x11
