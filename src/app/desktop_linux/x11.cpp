/*
 * Wraps the X server questions that the desktop code shares. Whether a tray or a compositing
 * manager runs comes down to one pattern: look up an atom without creating it, then ask whether
 * the selection it names has an owner. A missing atom means that no client has claimed it, and the
 * second request is skipped. Requests wait for their reply, and a failed one shows up as a null
 * reply.
 */
#include "app/desktop_linux/x11.h"

#include <QGuiApplication>
#include <QScreen>

namespace ciarlino::x11 {

xcb_connection_t* connessioneDiQt() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

int schermoDelDisplay() {
    int schermo = 0;
    char* host = nullptr;
    int display = 0;
    // A null name makes xcb read DISPLAY. The host string is allocated only when parsing succeeds,
    // so the early return has nothing to free.
    if (!xcb_parse_display(nullptr, &host, &display, &schermo)) return 0;
    std::free(host);
    return schermo;
}

xcb_atom_t atomo(xcb_connection_t* c, const QByteArray& nome, bool soloSeEsiste) {
    const Risposta<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, soloSeEsiste, nome.size(), nome.constData()), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool haProprietario(xcb_connection_t* c, xcb_atom_t selezione) {
    if (selezione == XCB_ATOM_NONE) return false;
    const Risposta<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selezione), nullptr));
    return r && r->owner != XCB_NONE;
}

QByteArray selezioneCompositore(int schermo) {
    return "_NET_WM_CM_S" + QByteArray::number(schermo);
}

bool suXWayland() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    // XWayland names its outputs XWAYLAND0, XWAYLAND1, ... (until version 23, which
    // offers the XWAYLAND extension instead and may take the compositor's names).
    for (const QScreen* s : QGuiApplication::screens())
        if (s->name().startsWith(QLatin1String("XWAYLAND"))) return true;
    xcb_connection_t* c = connessioneDiQt();
    if (!c) return false;
    const char nome[] = "XWAYLAND";
    // The length leaves out the closing zero: sizeof nome is 9, and 8 is sent.
    const Risposta<xcb_query_extension_reply_t> r(
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof nome - 1, nome), nullptr));
    return r && r->present;
}

bool compositoreAttivo() {
    xcb_connection_t* c = connessioneDiQt();
    if (!c) return true;
    return haProprietario(c, atomo(c, selezioneCompositore(schermoDelDisplay()), true));
}

bool vassoioXEmbedPresente() {
    xcb_connection_t* c = connessioneDiQt();
    if (!c) return false;
    return haProprietario(c, atomo(c, "_NET_SYSTEM_TRAY_S0", true));
}

}  // namespace ciarlino::x11
