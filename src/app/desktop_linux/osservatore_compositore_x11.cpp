/*
 * Keeps a flag for whether the compositor selection has an owner, fed by a private xcb connection
 * whose socket is watched in Qt's event loop. The constructor first takes the flag from Qt's
 * connection and replaces it only once XFixes and the screen are found, so an early exit leaves
 * that first value. After that, leggi() drains the events, asks for the owner again and runs the
 * callback only when the flag changes.
 */
#include "app/desktop_linux/osservatore_compositore_x11.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QGuiApplication>

#include "app/desktop_linux/log_desktop.h"
#include "app/desktop_linux/x11.h"

namespace ciarlino {

OsservatoreCompositoreX11::OsservatoreCompositoreX11() {
    // Until it follows one: what Qt's connection shows (translucency off X11).
    attivo_ = x11::compositoreAttivo();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    int schermo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &schermo);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        qCWarning(lcDesktop) << "no connection of its own to the X server";
        return;
    }
    const xcb_query_extension_reply_t* estensione = xcb_get_extension_data(c, &xcb_xfixes_id);
    xcb_xfixes_query_version_reply_t* versione = nullptr;
    if (estensione && estensione->present) {
        versione = xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr);
    }
    if (!versione) {
        qCWarning(lcDesktop) << "no XFixes: the compositor is not followed";
        xcb_disconnect(c);
        return;
    }
    // The version reply belongs to the caller, unlike the extension data, which xcb caches with
    // the connection.
    std::free(versione);
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Steps to the root of the screen the display name chose: for ":0.1" schermo is 1, so one
    // step.
    for (int i = 0; i < schermo && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    // From here the destructor closes the connection; the exits above close it themselves.
    connessione_ = c;
    primoEvento_ = estensione->first_event;
    selezione_ = x11::atomo(c, x11::selezioneCompositore(schermo), false);
    // Selected before the owner is asked, so no change between the two is missed.
    xcb_xfixes_select_selection_input(c, it.data->root, selezione_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    attivo_ = x11::haProprietario(c, selezione_);
    notificatore_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notificatore_.get(), &QSocketNotifier::activated, notificatore_.get(),
                     [this] { leggi(); });
    // Events that arrived with the replies above are already queued.
    leggi();
}

OsservatoreCompositoreX11::~OsservatoreCompositoreX11() {
    // The notifier goes first, because disconnecting closes the descriptor it watches.
    notificatore_.reset();
    if (connessione_) xcb_disconnect(connessione_);
}

void OsservatoreCompositoreX11::leggi() {
    if (!connessione_) return;
    bool cambiamento = false;
    // One read of the socket can queue several events, and the notifier would not fire again for
    // those already read, so the queue is emptied.
    while (xcb_generic_event_t* e = xcb_poll_for_event(connessione_)) {
        // The mask drops the bit that marks events sent by another client.
        if ((e->response_type & 0x7f) == primoEvento_ + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* n = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(e);
            if (n->selection == selezione_) cambiamento = true;
        }
        std::free(e);
    }
    if (xcb_connection_has_error(connessione_)) {
        // The X server is gone; Qt ends the program. Stop listening.
        notificatore_.reset();
        return;
    }
    if (!cambiamento) return;
    // The owner now, not as some event said: several changes may have come at once.
    const bool ora = x11::haProprietario(connessione_, selezione_);
    // One compositor replacing another between two reads leaves the flag as it was, so nothing is
    // reported.
    if (ora == attivo_) return;
    attivo_ = ora;
    qCDebug(lcDesktop) << "compositor" << (ora ? "came" : "went");
    if (cambiato_) cambiato_(ora);
}

}  // namespace ciarlino
