// libFuzzer target: the markup of a notification body turned into the text a user reads.

#include <QString>
#include <cstddef>
#include <cstdint>

#include "intake/bus/decodifica.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(dati), qsizetype(n));
    const QString testo = ciarlino::testoSemplice(markup);
    // Removing tags and decoding references never makes a text longer.
    if (testo.size() > markup.size()) __builtin_trap();
    (void)ciarlino::limitaTesto(testo);
    return 0;
}
