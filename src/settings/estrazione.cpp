#include "settings/estrazione.h"

namespace ciarlino {

quint32 estrazioneLimitata(quint32 limite, const FonteCasuale& fonte) {
    Q_ASSERT(limite > 0);
    // Values from 0 to accettabili - 1 fall evenly on every remainder.
    const quint64 accettabili = ((quint64(1) << 32) / limite) * limite;
    quint32 valore = fonte();
    while (valore >= accettabili) valore = fonte();
    return valore % limite;
}

}  // namespace ciarlino
