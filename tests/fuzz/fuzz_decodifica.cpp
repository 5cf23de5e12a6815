// libFuzzer target: what one message seen on the session bus stands for. The input chooses
// the message's kind, names and signature (mostly among those that mean something, so the
// fuzzer reaches the decoding of their arguments) and builds its arguments.

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstddef>
#include <cstdint>

#include "intake/bus/decodifica.h"

namespace {

using ciarlino::MessaggioBus;

// Turns a fuzzer-chosen run of at most `massimo` bytes into text. The length goes to fromUtf8
// explicitly, so a zero byte inside the run does not cut it short, and malformed UTF-8 becomes
// replacement characters.
QString testo(FuzzedDataProvider& d, std::size_t massimo = 64) {
    const std::string s = d.ConsumeRandomLengthString(massimo);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// `nomi` must not be empty: with no names, `nomi.size() - 1` would wrap around to a huge upper
// bound.
QString scegli(FuzzedDataProvider& d, std::initializer_list<const char*> nomi) {
    // One value in eight leads to free text, so unlisted names are tried too.
    if (d.ConsumeIntegralInRange<int>(0, 7) == 0) return testo(d);
    const auto i = d.ConsumeIntegralInRange<std::size_t>(0, nomi.size() - 1);
    return QString::fromLatin1(*(nomi.begin() + i));
}

QVariant valore(FuzzedDataProvider& d, int profondita) {
    // Cases 5 and 6 both build a list. From depth 4 on the range stops at 4, which leaves only
    // scalars, so an argument starting at depth 0 holds at most four lists one inside the other.
    switch (d.ConsumeIntegralInRange<int>(0, profondita > 3 ? 4 : 6)) {
        case 0:
            return testo(d, 256);
        case 1:
            return QVariant::fromValue(d.ConsumeIntegral<qint64>());
        case 2:
            return QVariant::fromValue(d.ConsumeIntegral<quint64>());
        case 3:
            return d.ConsumeBool();
        case 4:
            return d.ConsumeFloatingPoint<double>();
        default: {
            QVariantList lista;
            const int n = d.ConsumeIntegralInRange<int>(0, 6);
            // An exhausted provider keeps returning minimum values, so without the byte check the
            // list would be padded with empty texts.
            for (int i = 0; i < n && d.remaining_bytes() > 0; ++i)
                lista.append(valore(d, profondita + 1));
            return lista;
        }
    }
}

}  // namespace

// The order of the draws below gives the input bytes their meaning: moving one changes what a
// saved input stands for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    FuzzedDataProvider d(dati, n);
    MessaggioBus m;
    m.tipo = static_cast<MessaggioBus::Tipo>(d.ConsumeIntegralInRange<int>(0, 4));
    m.mittente = scegli(d, {":1.1", ":1.42", "org.freedesktop.DBus", ""});
    m.destinazione = scegli(d, {"org.freedesktop.Notifications", ":1.2", "org.gtk.Notifications",
                                "org.gnome.Shell", ""});
    m.interfaccia = scegli(
        d, {"org.freedesktop.Notifications", "org.gtk.Notifications", "org.freedesktop.DBus", ""});
    m.membro = scegli(d, {"Notify", "CloseNotification", "NotificationClosed", "AddNotification",
                          "RemoveNotification", "NameOwnerChanged", ""});
    m.serial = d.ConsumeIntegral<quint64>();
    m.serialRisposta = d.ConsumeIntegral<quint64>();
    m.senzaRisposta = d.ConsumeBool();
    m.firma = scegli(d, {"susssasa{sv}i", "u", "uu", "ssa{sv}", "ss", "sss", ""});
    const int argomenti = d.ConsumeIntegralInRange<int>(0, 10);
    // The count is drawn independently of `firma`, so a message signed "u" may carry no arguments,
    // or ten of unrelated types.
    for (int i = 0; i < argomenti && d.remaining_bytes() > 0; ++i) m.argomenti.append(valore(d, 0));
    (void)ciarlino::decodifica(m);
    return 0;
}
