#pragma once

#include <functional>
#include <memory>

#include "intake/accessibilita.h"
#include "intake/bus/notifiche_vive.h"

namespace ciarlino {

// What the elements of the bus tree read: the live notifications, whether the
// monitor is alive, and how a notification is closed. Elements hold it weakly,
// so a handle that outlives its source answers nothing.
struct StatoAlbero {
    StatoAlbero(Orologio orologio, NotificheVive::NomeDaVoce nomeDaVoce)
        : vive(std::move(orologio), std::move(nomeDaVoce)) {}

    NotificheVive vive;
    bool monitorVivo = false;
    // Closes the notification on the desktop without waiting: esito gets, once
    // and on this thread, whether the daemon accepted (possibly before it returns).
    std::function<void(const NotificaViva&, std::function<void(bool)> esito)> chiudi;
};

// The application element of the tree: while the monitor is alive it answers
// "AXWindows" with one window per live notification, newest first:
//   window  AXRole "AXWindow", AXSubrole "AXNotificationCenterBanner", actions
//           ["AXRaise"], position not settable, hash stable per notification
//     group AXRole "AXGroup", same subrole, AXDescription "<app>, <title>, <body>"
//           and AX::App (our "CiarlinoApp") "<app>" (both only when the app is
//           known), actions ["AXPress", "Close"]
//       static text AXValue <title> (absent when empty)
//       static text AXValue <body>  (absent when empty)
// The watcher takes the app from AX::App, which is exact; the description keeps
// the form that a reader of a description alone can estimate it from.
// "Close" closes the notification; a handle whose notification has gone answers
// every read with no value.
Elemento creaApplicazioneBus(const std::shared_ptr<StatoAlbero>& stato);

}  // namespace ciarlino
