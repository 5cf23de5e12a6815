#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace ciarlino {

// One message seen on the session bus, as plain fields: what the monitor read,
// or what a test builds. Arguments follow the signature: strings, object paths
// and signatures are QString; integers qint64 (signed) or quint64 (unsigned);
// booleans bool; doubles double; arrays and structs QVariantList; a dictionary
// entry is a QVariantList of its key and value; a variant is its inner value.
struct MessaggioBus {
    enum class Tipo { Chiamata, Risposta, Errore, Segnale, Altro };

    Tipo tipo = Tipo::Altro;
    QString mittente;      // the sender's unique name (set by the bus)
    QString destinazione;  // as the sender wrote it: a unique or a well-known name, or empty
    QString interfaccia;
    QString membro;
    quint64 serial = 0;
    quint64 serialRisposta = 0;  // Risposta and Errore: the serial of the call answered
    bool senzaRisposta = false;  // Chiamata: the caller asked for no reply (NO_REPLY_EXPECTED)
    QString firma;
    QVariantList argomenti;
};

}  // namespace ciarlino
