#pragma once

#include <QImage>

namespace ciarlino {

// Blurs the alpha channel of a premultiplied image that holds one flat colour (a shadow mask)
// with a Gaussian of standard deviation `sigma` device pixels (three box blurs in a row, in a
// time linear in the image's size whatever `sigma`); the colour is kept. Returns the
// blurred image (same size, same device pixel ratio).
QImage sfocaOmbra(const QImage& maschera, double sigma);

}  // namespace ciarlino
