/*
 * Looks up the tray's selection atom, then asks the X server who owns it, each with a blocking
 * round trip. A step that yields nothing ends in false, and each reply is freed once its one field
 * has been read.
 */
#include "app/vassoio.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>

namespace ciarlino {

bool vassoioXEmbedPresente() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const QByteArray nome = "_NET_SYSTEM_TRAY_S0";
    // The 1 asks for an existing atom only, so a name no client ever registered yields
    // XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* atomo =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, nome.size(), nome.constData()), nullptr);
    if (!atomo) return false;
    const xcb_atom_t a = atomo->atom;
    std::free(atomo);
    if (a == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* proprietario =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    if (!proprietario) return false;
    const bool presente = proprietario->owner != XCB_NONE;
    std::free(proprietario);
    return presente;
}

}  // namespace ciarlino
