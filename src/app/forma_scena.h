#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSizeF>

namespace ciarlino {

class DinoScene;

// The whole pixels of an `area` (pixels) that hold what a scene enlarged by `dimensione` paints
// into `r` (its points); empty for an empty `r`.
QRect pixelCoperti(const QRectF& r, double dimensione, const QSize& area);

// The scene's `area` (its points) enlarged by `dimensione`, painted into an image of the
// area's pixels `dove` at `dpr` image pixels per area pixel (the image's ratio); transparent
// where the scene paints nothing, null for an empty `dove`.
QImage scenaDipinta(DinoScene& scena, const QSizeF& area, const QRect& dove, double t,
                    double dimensione, double dpr);

// The shape of a scene's window where no compositor blends it: the pixels the scene paints.
// It is kept from frame to frame and worked out again only over the pixels the scene says may
// have changed, so that a frame paints its changes twice (once for the shape, once on screen)
// instead of the scene's whole footprint.
class FormaScena final {
public:
    // `dimensione` enlarges the scene as the overlay does (1 is its own size).
    explicit FormaScena(double dimensione = 1) : dimensione_(dimensione) {}

    // The shape, in the area's pixels, after the frame at t: `ingombro` holds what the scene
    // covers at t, `sporco` what may look different from the previous frame (both in the
    // area's pixels; `area` is the scene's area in its own points). The first frame, and the
    // first after `dimentica`, works out the whole footprint.
    const QRegion& aggiorna(DinoScene& scena, const QSizeF& area, const QRect& ingombro,
                            const QRect& sporco, double t);
    // Forgets the shape (the window was not shaped for a while).
    void dimentica();
    const QRegion& regione() const { return regione_; }

    // The scene as the last frame painted it for the shape, at t, if that holds every pixel of
    // `dove` (area pixels) that the scene may paint into: the image and where it lies in the
    // area, so that the window can copy it instead of painting the scene again. Null
    // otherwise.
    const QImage* dipinta(const QRegion& dove, double t, QPoint* angolo) const;

    // The pixels of `dove` (area pixels) that the scene paints at t, as the shape takes them;
    // the image they were taken from into `immagine` if given (null for an empty `dove`).
    static QRegion dipinti(DinoScene& scena, const QSizeF& area, const QRect& dove, double t,
                           double dimensione, QImage* immagine = nullptr);

private:
    const double dimensione_;
    QRegion regione_;
    bool intera_ = true;  // the next frame works out the whole footprint
    // The last frame's painting: the image, where it lies, what the scene covered, when.
    QImage dipinta_;
    QRect doveDipinta_;
    QRect ingombroDipinta_;
    double istanteDipinta_ = 0;
};

}  // namespace ciarlino
