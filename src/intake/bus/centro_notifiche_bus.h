#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "comune/orologio.h"
#include "comune/pianificatore.h"
#include "comune/scrittore.h"
#include "intake/accessibilita.h"

namespace ciarlino {

// The desktop's notification centre on Linux: every notification that travels
// over the session bus (org.freedesktop.Notifications and org.gtk.Notifications),
// presented as the element tree the watcher reads (see albero_bus.h).
//
// It watches with a monitor connection (it never sends anything after becoming
// a monitor) driven from the Qt event loop of the thread that creates it, and
// makes every call of its own (closing a banner, name look-ups) over a second,
// normal connection. Trust is "the monitor is established and alive": the
// application element exists only then. When the bus goes away, trust becomes
// false and the connection is retried with growing pauses (1 s up to 30 s); a
// trust question with chiedi retries at once. Lines about losing and regaining
// the bus go to registro, one per change, never one per attempt.
class CentroNotificheBus final : public Accessibilita {
public:
    // indirizzo: the bus address; empty means DBUS_SESSION_BUS_ADDRESS, else
    // unix:path=$XDG_RUNTIME_DIR/bus. Connects before returning. The retries are booked on
    // pianificatore (which must outlive the source), or on the event loop's timers when it
    // is null.
    explicit CentroNotificheBus(Scrittore registro = {}, Orologio orologio = orologioDiSistema(),
                                QString indirizzo = {}, Pianificatore* pianificatore = nullptr);
    ~CentroNotificheBus() override;
    Q_DISABLE_COPY_MOVE(CentroNotificheBus)

    bool fidato(bool chiedi) override;
    Elemento appCentroNotifiche() override;
    // Tells of every change of the windows and of the monitor coming and going.
    bool osservaCambi(std::function<void()> alCambio) override;

    // How much is held, for the soak measurements: live windows, calls waiting for a reply.
    int numeroNotificheVive() const;
    int numeroChiamateInAttesa() const;

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace ciarlino
