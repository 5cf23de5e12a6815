#pragma once

#include <QString>
#include <variant>

#include "intake/bus/messaggio_bus.h"
#include "intake/notifica_letta.h"

namespace ciarlino {

// Bus names, paths and interfaces of the two notification services.
namespace NomiBus {
inline const QString Freedesktop = QStringLiteral("org.freedesktop.Notifications");
inline const QString PercorsoFreedesktop = QStringLiteral("/org/freedesktop/Notifications");
inline const QString Gtk = QStringLiteral("org.gtk.Notifications");
inline const QString PercorsoGtk = QStringLiteral("/org/gtk/Notifications");
inline const QString Shell = QStringLiteral("org.gnome.Shell");
inline const QString Bus = QStringLiteral("org.freedesktop.DBus");
}  // namespace NomiBus

// The longest title or body kept, in UTF-16 code units: a notification is a few
// lines, and a flood of megabyte bodies must not become megabytes per window.
inline constexpr qsizetype lunghezzaMassimaTesto = 10000;

// What one message means for the live notifications. Texts are already plain:
// the body without markup and with entities decoded, both cut to the longest kept.

// org.freedesktop.Notifications.Notify (susssasa{sv}i).
struct ChiamataNotify {
    QString mittente;
    QString destinazione;
    quint64 serial = 0;
    QString nomeApp;          // app_name, empty when the sender gave none
    quint32 sostituisce = 0;  // replaces_id
    QString titolo;
    QString corpo;
    QString voceDesktop;         // the "desktop-entry" hint, empty when absent or not a text
    qint32 scadenzaMs = -1;      // expire_timeout: -1 the server's default, 0 never
    bool urgente = false;        // the "urgency" hint is 2 (critical)
    bool senzaRisposta = false;  // sent asking for no reply: its id will never be known
    // image-data, image-path, app_icon and desktop-entry; null when it has none of them.
    std::shared_ptr<const IconaNotifica> icona;
};

// org.freedesktop.Notifications.CloseNotification (u).
struct ChiamataChiudi {
    QString mittente;
    QString destinazione;
    quint64 serial = 0;
    quint32 id = 0;
};

// org.gtk.Notifications.AddNotification (ssa{sv}).
struct ChiamataAggiungiGtk {
    QString mittente;
    QString destinazione;
    quint64 serial = 0;
    QString idApp;
    QString id;
    QString titolo;
    QString corpo;
    bool urgente = false;  // the "priority" is "urgent"
    bool senzaRisposta = false;
};

// org.gtk.Notifications.RemoveNotification (ss).
struct ChiamataRimuoviGtk {
    QString mittente;
    QString destinazione;
    quint64 serial = 0;
    QString idApp;
    QString id;
};

// A method return. Its body is read only for the calls that wait for one.
struct RispostaBus {
    QString mittente;      // who answered
    QString destinazione;  // the caller
    quint64 serialRisposta = 0;
    bool conId = false;  // the body is exactly one u
    quint32 id = 0;
};

// An error answering a call.
struct ErroreBus {
    QString destinazione;
    quint64 serialRisposta = 0;
};

// org.freedesktop.Notifications.NotificationClosed (uu).
struct NotificaChiusa {
    QString mittente;
    quint32 id = 0;
    quint32 motivo = 0;
};

// org.freedesktop.DBus.NameOwnerChanged (sss) from the bus itself.
struct CambioProprietario {
    QString nome;
    QString vecchio;
    QString nuovo;
};

using EventoBus =
    std::variant<std::monostate, ChiamataNotify, ChiamataChiudi, ChiamataAggiungiGtk,
                 ChiamataRimuoviGtk, RispostaBus, ErroreBus, NotificaChiusa, CambioProprietario>;

// The event a message stands for; std::monostate for anything else, including
// a known member with the wrong signature or ill-typed arguments.
EventoBus decodifica(const MessaggioBus& messaggio);

// The text a user reads in a notification body: the tags of the body markup
// (b, i, u, a, img, span, br, ...) removed, <br> as a line feed, character and
// entity references decoded. A '<' or '&' that starts no tag or reference stays
// as it is, so plain text with "a < b & c" is unchanged. Linear in the length.
QString testoSemplice(const QString& markup);

// The text cut to lunghezzaMassimaTesto, never inside a surrogate pair.
QString limitaTesto(const QString& testo);

}  // namespace ciarlino
