#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "intake/notifica_letta.h"

namespace ciarlino {

// The last notifications that reached the program, played or not, newest first.
// Kept in memory only: nothing of it is ever written.
class UltimeNotifiche final {
public:
    static constexpr int capienza = 10;

    struct Voce {
        QDateTime ora;
        std::optional<QString> app;
        QString titolo;
        QString testo;
        std::shared_ptr<const IconaNotifica> icona;
    };

    // Puts `voce` first; the oldest beyond `capienza` is dropped.
    void aggiungi(Voce voce) {
        voci_.prepend(std::move(voce));
        while (voci_.size() > capienza) voci_.removeLast();
    }
    void svuota() { voci_.clear(); }
    const QList<Voce>& voci() const { return voci_; }

private:
    QList<Voce> voci_;
};

}  // namespace ciarlino
