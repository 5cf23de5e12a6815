#pragma once

#include <memory>

#include "comune/scrittore.h"
#include "intake/bus/non_disturbare.h"

namespace ciarlino {

class ConnessioneBus;

// Follows the notification server's do-not-disturb state over a normal bus
// connection, never blocking: it asks the server who it is and reads the state
// it publishes (dunst's paused property, xfce4-notifyd's xfconf setting, the
// Inhibited property, GNOME's show-banners, mako's modes), asynchronously, and
// follows the change signals (mako's modes: the calls that set them, seen by the
// bus monitor and handed to silenzia). Replies and signals are dispatched by whoever processes the
// connection: state changes count for a notification when the connection was processed before
// the notification's message is handed over. It never starts a server that is not running.
class OsservaNonDisturbare final {
public:
    explicit OsservaNonDisturbare(Scrittore registro = {});
    ~OsservaNonDisturbare();
    Q_DISABLE_COPY_MOVE(OsservaNonDisturbare)

    // Starts following on this connection (which must outlive scollega() or the
    // destructor); a previous connection is left first.
    void collega(ConnessioneBus* connessione);
    void scollega();

    // Whether the notification this event and message bring must stay out,
    // because the server keeps its banner quiet; then one line is logged. Any
    // other event is let through. An owner change of the server's name makes it
    // ask again.
    bool silenzia(const EventoBus& evento, const MessaggioBus& messaggio);

    const StatoNonDisturbare& stato() const;

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace ciarlino
