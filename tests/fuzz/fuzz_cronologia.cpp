// libFuzzer target: the fixture loader of the in-memory notification tree.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "intake/albero_in_memoria.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    const QByteArray json(reinterpret_cast<const char*>(dati), qsizetype(n));
    QString errore;
    const auto cronologia = ciarlino::caricaCronologia(json, &errore);
    // Either a history or a reason, never neither.
    if (!cronologia && errore.isEmpty()) __builtin_trap();
    return 0;
}
