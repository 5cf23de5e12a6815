#include "intake/bus/lettore_sdbus.h"

#include <systemd/sd-bus.h>

namespace ciarlino {
namespace {

// D-Bus allows 32 levels of arrays and 32 of structs; deeper is no message of ours.
constexpr int profonditaMassima = 64;

QString testo(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Reads the next complete value; false at the end of the container or on error.
bool leggiValore(sd_bus_message* m, QVariant& valore, int profondita, bool& errore) {
    char tipo = 0;
    const char* contenuto = nullptr;
    int r = sd_bus_message_peek_type(m, &tipo, &contenuto);
    if (r <= 0) {
        if (r < 0) errore = true;
        return false;
    }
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
            if (errore || sd_bus_message_exit_container(m) < 0) {
                errore = true;
                return false;
            }
            if (tipo == SD_BUS_TYPE_VARIANT)
                valore = elementi.isEmpty() ? QVariant() : elementi.first();
            else
                valore = elementi;
            return true;
        }
        case SD_BUS_TYPE_STRING:
        case SD_BUS_TYPE_OBJECT_PATH:
        case SD_BUS_TYPE_SIGNATURE: {
            const char* s = nullptr;
            if (sd_bus_message_read_basic(m, tipo, &s) < 0) break;
            valore = testo(s);
            return true;
        }
        case SD_BUS_TYPE_BOOLEAN: {
            int b = 0;
            if (sd_bus_message_read_basic(m, tipo, &b) < 0) break;
            valore = b != 0;
            return true;
        }
        case SD_BUS_TYPE_BYTE: {
            uint8_t v = 0;
            if (sd_bus_message_read_basic(m, tipo, &v) < 0) break;
            valore = static_cast<quint64>(v);
            return true;
        }
        case SD_BUS_TYPE_UINT16: {
            uint16_t v = 0;
            if (sd_bus_message_read_basic(m, tipo, &v) < 0) break;
            valore = static_cast<quint64>(v);
            return true;
        }
        case SD_BUS_TYPE_UINT32: {
            uint32_t v = 0;
            if (sd_bus_message_read_basic(m, tipo, &v) < 0) break;
            valore = static_cast<quint64>(v);
            return true;
        }
        case SD_BUS_TYPE_UINT64: {
            uint64_t v = 0;
            if (sd_bus_message_read_basic(m, tipo, &v) < 0) break;
            valore = static_cast<quint64>(v);
            return true;
        }
        case SD_BUS_TYPE_INT16: {
            int16_t v = 0;
            if (sd_bus_message_read_basic(m, tipo, &v) < 0) break;
            valore = static_cast<qint64>(v);
            return true;
        }
        case SD_BUS_TYPE_INT32: {
            int32_t v = 0;
            if (sd_bus_message_read_basic(m, tipo, &v) < 0) break;
            valore = static_cast<qint64>(v);
            return true;
        }
        case SD_BUS_TYPE_INT64: {
            int64_t v = 0;
            if (sd_bus_message_read_basic(m, tipo, &v) < 0) break;
            valore = static_cast<qint64>(v);
            return true;
        }
        case SD_BUS_TYPE_DOUBLE: {
            double v = 0;
            if (sd_bus_message_read_basic(m, tipo, &v) < 0) break;
            valore = v;
            return true;
        }
        case SD_BUS_TYPE_UNIX_FD: {
            int fd = -1;
            // The descriptor stays the message's; only its place is kept.
            if (sd_bus_message_read_basic(m, tipo, &fd) < 0) break;
            valore = QVariant();
            return true;
        }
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
    out.percorso = testo(sd_bus_message_get_path(m));
    out.interfaccia = testo(sd_bus_message_get_interface(m));
    out.membro = testo(sd_bus_message_get_member(m));
    if (const sd_bus_error* e = sd_bus_message_get_error(m)) out.nomeErrore = testo(e->name);
    uint64_t serial = 0;
    if (sd_bus_message_get_cookie(m, &serial) >= 0) out.serial = serial;
    uint64_t risposta = 0;
    if (sd_bus_message_get_reply_cookie(m, &risposta) >= 0) out.serialRisposta = risposta;
    out.firma = testo(sd_bus_message_get_signature(m, 1));
    if (tipo == SD_BUS_MESSAGE_METHOD_CALL)
        out.senzaRisposta = sd_bus_message_get_expect_reply(m) == 0;
    if (!conCorpo) return out;

    if (sd_bus_message_rewind(m, 1) < 0) return out;
    QVariantList argomenti;
    QVariant valore;
    bool errore = false;
    while (leggiValore(m, valore, 0, errore)) argomenti.append(valore);
    if (!errore) out.argomenti = std::move(argomenti);
    return out;
}

}  // namespace ciarlino
