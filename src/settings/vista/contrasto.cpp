#include "settings/vista/contrasto.h"

#include <algorithm>
#include <cmath>

namespace ciarlino::Contrasto {
namespace {

double lineare(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminanza(const QColor& c) {
    return 0.2126 * lineare(c.redF()) + 0.7152 * lineare(c.greenF()) + 0.0722 * lineare(c.blueF());
}

// `a` with the share `t` (0 to 1) of `b` mixed in.
QColor misto(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A little above the threshold, so that rounding to 8-bit colours never drops below it.
constexpr double margine = 0.1;
constexpr int passi = 100;

}  // namespace

double rapporto(const QColor& a, const QColor& b) {
    const double la = luminanza(a);
    const double lb = luminanza(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor tintaSecondaria(const QColor& testo, const QColor& fondo) {
    // At most 45 % of the background: past that the text reads as disabled.
    for (int i = 45; i > 0; --i) {
        const QColor c = misto(testo, fondo, i / 100.0);
        if (rapporto(c, fondo) >= 4.5 + margine) return c;
    }
    return testo;
}

QColor tintaVisibile(const QColor& colore, const QColor& fondo, double minimo) {
    if (rapporto(colore, fondo) >= minimo) return colore;
    const QColor estremo = rapporto(Qt::black, fondo) > rapporto(Qt::white, fondo)
                               ? QColor(Qt::black)
                               : QColor(Qt::white);
    for (int i = 1; i <= passi; ++i) {
        const QColor c = misto(colore, estremo, double(i) / passi);
        if (rapporto(c, fondo) >= minimo + margine) return c;
    }
    return estremo;
}

}  // namespace ciarlino::Contrasto
