#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "intake/notifica_letta.h"

namespace ciarlino {

// The image a notification's icon stands for, at most `lato` pixels on its longer side,
// or a null image when it has none that can be shown (the bubble then shows the bell).
// In order: the raw pixels, the "image-path" hint, app_icon, the icon of the desktop
// entry. Everything about it came from the sender and is checked before use:
// - raw pixels only with 8 bits per sample, 3 or 4 channels, rows that fit the data,
//   sides of at most 512 pixels;
// - a file only as an absolute local path (or file:// URI) to a regular file, whose
//   declared size is read before the image and refused beyond 4096 pixels a side, with
//   a bound on what decoding it may allocate;
// - a theme icon only by a plain name (no path), from the desktop's icon theme;
// - a desktop entry only by a plain id, looked for in `cartelleApplicazioni`.
// Nothing is drawn here: the image is made once, before the scene, off its frames.
QImage immagineIcona(const IconaNotifica& icona, int lato, const QStringList& cartelleApplicazioni);

// The folders of desktop entries on this system (XDG data dirs + "/applications").
QStringList cartelleApplicazioni();

}  // namespace ciarlino
