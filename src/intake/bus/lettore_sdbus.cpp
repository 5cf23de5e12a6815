/*
 * Copies an sd-bus message into a MessaggioBus that no longer depends on it: header fields first,
 * then, on request, the body as a tree of QVariant. leggiValore() reads one value per call and
 * recurses into containers, moving the message's own read position as it goes. It returns false
 * both at the end of a container and on failure; the shared errore flag tells the two apart, so
 * callers must test it after their loop.
 */
#include "intake/bus/lettore_sdbus.h"

#include <systemd/sd-bus.h>

namespace ciarlino {
namespace {

// D-Bus allows 32 levels of arrays and 32 of structs; deeper is no message of ours.
constexpr int profonditaMassima = 64;

QString testo(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// One value of a basic type, read as Grezzo and stored as converti makes it.
template <typename Grezzo, typename Converti>
bool leggiBase(sd_bus_message* m, char tipo, QVariant& valore, bool& errore, Converti converti) {
    Grezzo v{};
    // For texts, v ends up pointing into memory the message owns, so converti has to copy it, as
    // testo() does through fromUtf8().
    if (sd_bus_message_read_basic(m, tipo, &v) < 0) {
        errore = true;
        return false;
    }
    valore = converti(v);
    return true;
}

// Widening gives each integer one of two stored types, ULongLong or LongLong, which the type
// checks in the decoders rely on: a byte 2 and a uint32 2 look the same there.
QVariant senzaSegno(auto v) { return static_cast<quint64>(v); }
QVariant conSegno(auto v) { return static_cast<qint64>(v); }

// Reads the next complete value; false at the end of the container or on error.
bool leggiValore(sd_bus_message* m, QVariant& valore, int profondita, bool& errore) {
    char tipo = 0;
    const char* contenuto = nullptr;
    int r = sd_bus_message_peek_type(m, &tipo, &contenuto);
    if (r <= 0) {
        if (r < 0) errore = true;
        return false;
    }
    // Top-level arguments are at depth 0 and each container, variants included, adds one. The
    // limit bounds the recursion, and so the stack, on a deeply nested body.
    if (profondita > profonditaMassima) {
        errore = true;
        return false;
    }
    switch (tipo) {
        case SD_BUS_TYPE_ARRAY:
        case SD_BUS_TYPE_STRUCT:
        case SD_BUS_TYPE_DICT_ENTRY:
        case SD_BUS_TYPE_VARIANT: {
            r = sd_bus_message_enter_container(m, tipo, contenuto);
            if (r <= 0) {
                errore = true;
                return false;
            }
            QVariantList elementi;
            QVariant figlio;
            while (leggiValore(m, figlio, profondita + 1, errore)) elementi.append(figlio);
            // sd-bus refuses to leave a container that has not been read to its end, so the loop
            // above must run until leggiValore() finds nothing more.
            if (errore || sd_bus_message_exit_container(m) < 0) {
                errore = true;
                return false;
            }
            // A variant holds a single value and is replaced by it: the entry {"urgency", variant
            // of byte 2} becomes the list ["urgency", 2], the shape the dictionary readers expect.
            if (tipo == SD_BUS_TYPE_VARIANT)
                valore = elementi.isEmpty() ? QVariant() : elementi.first();
            else
                valore = elementi;
            return true;
        }
        case SD_BUS_TYPE_STRING:
        case SD_BUS_TYPE_OBJECT_PATH:
        case SD_BUS_TYPE_SIGNATURE:
            return leggiBase<const char*>(m, tipo, valore, errore,
                                          [](const char* s) { return QVariant(testo(s)); });
        case SD_BUS_TYPE_BOOLEAN:
            // sd-bus stores a boolean through an int pointer, so reading into a bool would write
            // past it.
            return leggiBase<int>(m, tipo, valore, errore, [](int b) { return QVariant(b != 0); });
        case SD_BUS_TYPE_BYTE:
            return leggiBase<uint8_t>(m, tipo, valore, errore, senzaSegno<uint8_t>);
        case SD_BUS_TYPE_UINT16:
            return leggiBase<uint16_t>(m, tipo, valore, errore, senzaSegno<uint16_t>);
        case SD_BUS_TYPE_UINT32:
            return leggiBase<uint32_t>(m, tipo, valore, errore, senzaSegno<uint32_t>);
        case SD_BUS_TYPE_UINT64:
            return leggiBase<uint64_t>(m, tipo, valore, errore, senzaSegno<uint64_t>);
        case SD_BUS_TYPE_INT16:
            return leggiBase<int16_t>(m, tipo, valore, errore, conSegno<int16_t>);
        case SD_BUS_TYPE_INT32:
            return leggiBase<int32_t>(m, tipo, valore, errore, conSegno<int32_t>);
        case SD_BUS_TYPE_INT64:
            return leggiBase<int64_t>(m, tipo, valore, errore, conSegno<int64_t>);
        case SD_BUS_TYPE_DOUBLE:
            return leggiBase<double>(m, tipo, valore, errore, [](double d) { return QVariant(d); });
        case SD_BUS_TYPE_UNIX_FD:
            // The descriptor stays the message's; only its place is kept.
            return leggiBase<int>(m, tipo, valore, errore, [](int) { return QVariant(); });
        default:
            break;
    }
    errore = true;
    return false;
}

}  // namespace

MessaggioBus leggiMessaggio(sd_bus_message* m, bool conCorpo) {
    MessaggioBus out;
    uint8_t tipo = 0;
    sd_bus_message_get_type(m, &tipo);
    switch (tipo) {
        case SD_BUS_MESSAGE_METHOD_CALL:
            out.tipo = MessaggioBus::Tipo::Chiamata;
            break;
        case SD_BUS_MESSAGE_METHOD_RETURN:
            out.tipo = MessaggioBus::Tipo::Risposta;
            break;
        case SD_BUS_MESSAGE_METHOD_ERROR:
            out.tipo = MessaggioBus::Tipo::Errore;
            break;
        case SD_BUS_MESSAGE_SIGNAL:
            out.tipo = MessaggioBus::Tipo::Segnale;
            break;
        default:
            out.tipo = MessaggioBus::Tipo::Altro;
            break;
    }
    out.mittente = testo(sd_bus_message_get_sender(m));
    out.destinazione = testo(sd_bus_message_get_destination(m));
    out.interfaccia = testo(sd_bus_message_get_interface(m));
    out.membro = testo(sd_bus_message_get_member(m));
    uint64_t serial = 0;
    if (sd_bus_message_get_cookie(m, &serial) >= 0) out.serial = serial;
    uint64_t risposta = 0;
    // Messages that answer no call have no reply cookie; the read then fails and serialRisposta
    // stays 0.
    if (sd_bus_message_get_reply_cookie(m, &risposta) >= 0) out.serialRisposta = risposta;
    out.firma = testo(sd_bus_message_get_signature(m, 1));
    if (tipo == SD_BUS_MESSAGE_METHOD_CALL)
        out.senzaRisposta = sd_bus_message_get_expect_reply(m) == 0;
    if (!conCorpo) return out;

    // Starts from the first argument even if something has already read part of the body.
    if (sd_bus_message_rewind(m, 1) < 0) return out;
    QVariantList argomenti;
    QVariant valore;
    bool errore = false;
    while (leggiValore(m, valore, 0, errore)) argomenti.append(valore);
    // All or nothing: when the third argument fails, the two already read are dropped too. The
    // signature stays set, so decoders must check the argument count as well.
    if (!errore) out.argomenti = std::move(argomenti);
    return out;
}

}  // namespace ciarlino
