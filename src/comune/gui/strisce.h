#pragma once

#include <QPoint>
#include <QRect>
#include <functional>

class QImage;
class QPainter;

namespace ciarlino {

// Drawing that stays on the painting thread.
//
// Qt's raster engine hands every fill of about a hundred spans or more to its private thread
// pool and waits for it (an image drawn over a hundred rows makes one span a row; an
// antialiased shape makes one span for every edge pixel). For the small fills of one frame of
// the overlay, waking the pool's threads costs far more than the pixel work. These helpers
// give exactly the pixels of the plain drawing, in ways that keep each fill under that size.
namespace Strisce {

// Draws the pixels of `immagine` one for one (whatever its own ratio) with its top-left at
// device pixel `dove`, under the painter's clip and opacity: what drawImage gives for an image
// of ratio 1 with the device transform undone. A copy at whole pixels needs no smooth
// resampling, and without it the raster engine blends the image directly instead of as spans
// (also under a rectangular clip).
void copiaAPixelInteri(QPainter& p, QPoint dove, const QImage& immagine);

// Calls `disegno` once for each band of `righe` device rows of `area` (device pixels, top to
// bottom), with the painter clipped to the band as well; the painter's state is kept around
// each call. A drawing that only fills (every pixel's colour depending on that pixel alone)
// gives the same pixels as in one go, while each band's fills stay small.
void disegnaAStrisce(QPainter& p, const QRect& area, int righe,
                     const std::function<void(QPainter&)>& disegno);

// Process-wide, for tests that compare with the plain drawing: false makes both helpers draw
// as Qt does in one go (the image through drawImage at its place, `disegno` once). UI thread.
void impostaAttive(bool attive);
bool attive();

// How many images have been copied one for one, and how many drawings made in bands, in this
// process (what the plain drawing would have handed to the pool).
long copieDirette();
long disegniAStrisce();

}  // namespace Strisce

}  // namespace ciarlino
