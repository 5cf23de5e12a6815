#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;
class QTimer;
struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace ciarlino {

struct ChiudiSlot {
    void operator()(sd_bus_slot* s) const;
};
// A match or a call that lasts while this handle does.
using SlotBus = std::unique_ptr<sd_bus_slot, ChiudiSlot>;

// One sd-bus connection driven from the Qt event loop of the thread that opens it: it watches
// the socket (for reading, and for writing while sd-bus has something left to send), wakes at
// sd-bus's next timeout (an unanswered call), and makes asynchronous calls whose answer comes
// back on this thread. Whoever holds it processes the messages when told that they wait.
class ConnessioneBus final {
public:
    // A connection to the bus at indirizzo (a monitor when asked), not yet watched; nullptr
    // and a reason when it cannot be made. Late answers to calls are delivered on the event
    // loop through contesto, which must outlive every connection opened with it.
    static std::unique_ptr<ConnessioneBus> apri(const QString& indirizzo, bool monitor,
                                                QObject* contesto, QString* motivo);
    ~ConnessioneBus();
    Q_DISABLE_COPY_MOVE(ConnessioneBus)

    sd_bus* bus() const { return bus_; }
    bool aperta() const;

    // From now on daLeggere runs whenever there may be something to process: the socket is
    // readable or writable with something queued, a timeout is due, or ancora() asked.
    void osserva(std::function<void()> daLeggere);
    // To be called after processing: follows what sd-bus now wants to write and its next timeout.
    void programma();
    // daLeggere once more at the next turn of the event loop: messages already read off the
    // socket wait in sd-bus's buffer, where the notifier cannot see them.
    void ancora();

    // The answer to a call: the reply (null on an error, the timeout or a closed connection)
    // and, when there is no reply, why.
    using Risposta = std::function<void(sd_bus_message* risposta, const QString& errore)>;
    // A call that never waits and never starts a service that is not running: argomenti
    // appends its arguments; risposta is called exactly once, later, on this thread (also
    // when the call cannot be sent, and when the connection closes first).
    void chiama(const char* destinazione, const char* percorso, const char* interfaccia,
                const char* membro, const std::function<int(sd_bus_message*)>& argomenti,
                uint64_t attesaUs, Risposta risposta);
    // Calls alSegnale with each message the rule matches, for as long as the handle lives.
    SlotBus segui(const char* regola, std::function<void(sd_bus_message*)> alSegnale);

private:
    ConnessioneBus(sd_bus* bus, QObject* contesto);

    sd_bus* bus_;
    QObject* contesto_;
    std::function<void()> daLeggere_;
    std::unique_ptr<QSocketNotifier> lettura_;
    std::unique_ptr<QSocketNotifier> scrittura_;
    std::unique_ptr<QTimer> scadenza_;
};

}  // namespace ciarlino
