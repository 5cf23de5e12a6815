#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "intake/bus/decodifica.h"
#include "intake/bus/messaggio_bus.h"

namespace ciarlino {

// The desktop's notification server, as far as its do-not-disturb state goes.
enum class ServerNotifiche {
    Sconosciuto,  // none yet, or one we know nothing of (its Inhibited property may still tell)
    Dunst,        // paused: shows nothing at all, critical included, until it resumes
    Xfce,         // do-not-disturb (xfconf): shows only critical notifications
    Gnome,        // banners off: shows only critical notifications
    Kde,          // Inhibited: shows only critical notifications
    Mako,         // in its mode "do-not-disturb": shows nothing at all
};

// The server named by GetServerInformation's first answer.
ServerNotifiche serverDaNome(const QString& nome);

// What we know of the server's do-not-disturb state. Plain logic: the bus layer
// fills it in from the server's published settings, and asks it about each
// notification. Anything unknown counts as "banners shown", so nothing is kept
// quiet on a guess.
struct StatoNonDisturbare {
    ServerNotifiche server = ServerNotifiche::Sconosciuto;
    bool dunstInPausa = false;        // dunst: org.dunstproject.cmd0 paused
    bool xfceNonDisturbare = false;   // xfce4-notifyd: /do-not-disturb
    std::optional<bool> bannerGnome;  // GNOME: show-banners (absent: unknown)
    bool makoNonDisturbare = false;   // mako: its modes hold "do-not-disturb"
    bool inibito = false;             // org.freedesktop.Notifications Inhibited

    // Whether the server would show the banner of a notification of that urgency.
    bool mostrerebbe(bool critica) const;
};

// Whether the call is a notification the server marks critical: a Notify whose
// "urgency" hint is 2, or an AddNotification whose "priority" is "urgent".
bool eCritica(const MessaggioBus& messaggio);

// Whether the event brings a notification onto the desktop (a Notify or an AddNotification).
bool portaNotifica(const EventoBus& evento);

// Whether mako's modes keep it quiet: the mode "do-not-disturb" of mako's own
// documentation, the one its users set up to show nothing.
bool makoInNonDisturbare(const QStringList& modi);

// The modes a call sets on mako (fr.emersion.Mako SetModes (as), or SetMode (s),
// which replaces them all); empty when the message is no such call.
std::optional<QStringList> modiImpostatiMako(const MessaggioBus& messaggio);

// The line the log keeps for a notification kept quiet.
QString rigaSilenziata(const EventoBus& evento);

}  // namespace ciarlino
