#pragma once

#include <QColor>

namespace ciarlino::Contrasto {

// The contrast ratio of two opaque colours (1 to 21), from their relative
// luminance in sRGB, as accessibility guidelines measure it.
double rapporto(const QColor& a, const QColor& b);

// Text that reads as secondary on `fondo`: `testo` dimmed towards the background
// as far as it can be while keeping a ratio of at least 4.5 : 1.
QColor tintaSecondaria(const QColor& testo, const QColor& fondo);

// `colore` when it already stands out from `fondo` by `minimo`; otherwise the
// same hue taken towards black or white (whichever is farther from the
// background) until it does.
QColor tintaVisibile(const QColor& colore, const QColor& fondo, double minimo);

}  // namespace ciarlino::Contrasto
