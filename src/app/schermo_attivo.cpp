/*
 * Chooses the screen by asking the X server for the active window's rectangle and finding which
 * screen shares most of it. Each X request waits for its reply, since the next one is built from
 * it. Any step that fails yields an empty rectangle, and schermoAttivo then falls back to the
 * primary screen.
 */
#include "app/schermo_attivo.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <memory>

namespace ciarlino {
namespace {

// xcb allocates its replies with malloc and leaves them to the caller, so they must go to free,
// not delete.
struct Libera {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Risposta = std::unique_ptr<T, Libera>;

// The focused window's frame in root coordinates, as the window manager
// publishes it; empty when there is none or the display is not X11.
QRect finestraAttivaX11() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return {};
    const xcb_screen_t* schermo = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!schermo) return {};
    const char nome[] = "_NET_ACTIVE_WINDOW";
    // The 1 means only if it exists: the atom is not created, and XCB_ATOM_NONE comes back when
    // nobody has defined it. The length, 18, leaves out the closing zero.
    Risposta<xcb_intern_atom_reply_t> atomo(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof nome - 1, nome), nullptr));
    if (!atomo || atomo->atom == XCB_ATOM_NONE) return {};
    Risposta<xcb_get_property_reply_t> proprieta(xcb_get_property_reply(
        c, xcb_get_property(c, 0, schermo->root, atomo->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!proprieta || proprieta->format != 32 || xcb_get_property_value_length(proprieta.get()) < 4)
        return {};
    const xcb_window_t attiva =
        *static_cast<const xcb_window_t*>(xcb_get_property_value(proprieta.get()));
    if (attiva == XCB_WINDOW_NONE) return {};
    // The window may have closed since the property was read: the reply is then null.
    Risposta<xcb_get_geometry_reply_t> geometria(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, attiva), nullptr));
    if (!geometria) return {};
    // A window's own x and y are relative to its parent, often a frame of the window manager, so
    // its corner is translated to the root.
    Risposta<xcb_translate_coordinates_reply_t> origine(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, attiva, schermo->root, 0, 0), nullptr));
    if (!origine) return {};
    return QRect(origine->dst_x, origine->dst_y, geometria->width, geometria->height);
}

}  // namespace

int schermoPerFinestra(const QList<QRect>& schermi, const QRect& finestra) {
    int migliore = -1;
    qint64 areaMigliore = 0;
    for (int i = 0; i < schermi.size(); ++i) {
        const QRect comune = schermi[i].intersected(finestra);
        const qint64 area = qint64(comune.width()) * comune.height();
        // Strictly greater: on a tie the earlier screen stays. With two 1920x1080 screens side by
        // side, a 1000x500 window at x 1500 shares 420x500 with the first and 580x500 with the
        // second, so the result is 1.
        if (!comune.isEmpty() && area > areaMigliore) {
            migliore = i;
            areaMigliore = area;
        }
    }
    return migliore;
}

QScreen* schermoAttivo() {
    const QList<QScreen*> schermi = QGuiApplication::screens();
    const QRect attiva = finestraAttivaX11();
    if (!attiva.isEmpty()) {
        // X11 reports device pixels; Qt's screen geometry is in device-independent ones.
        QList<QRect> aree;
        for (QScreen* s : schermi) {
            const qreal r = s->devicePixelRatio();
            const QRect g = s->geometry();
            // Only the size is scaled, as Qt leaves a screen's top-left corner in device pixels:
            // 1920x1080 at ratio 2 becomes 3840x2160 at the same corner.
            aree.append(QRect(g.topLeft(), g.size() * r));
        }
        const int i = schermoPerFinestra(aree, attiva);
        if (i >= 0) return schermi[i];
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace ciarlino
