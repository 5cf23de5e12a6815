#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace ciarlino::anteprima {

// Writes `fotogrammi` (all of one size) as an animated PNG that loops forever, each frame shown
// for 1/fps seconds. Returns false (with nothing written, or a partial file removed) on failure.
bool scriviApng(const QString& percorso, const std::vector<QImage>& fotogrammi, int fps);

}  // namespace ciarlino::anteprima
