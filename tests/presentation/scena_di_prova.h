#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "comune/pianificatore.h"
#include "presentation/dino_scene.h"
#include "presentation/voce.h"

namespace ciarlino::test {

// One scene of the "dino" character in virtual time from `inizio`, with a voice that answers
// at once, already started; its steps run as `tempo()` is moved on.
class ScenaDiProva {
public:
    ScenaDiProva(double inizio, const QString& testo, bool grafica3D = false);
    Q_DISABLE_COPY_MOVE(ScenaDiProva)

    PianificatoreVirtuale& tempo() { return tempo_; }
    DinoScene& scena() { return scena_; }

    // The zone `zona` of the scene's `area` (both in points) `t` seconds after the start, the
    // scene's steps run up to then, drawn into an image at `dpr` filled with `sfondo` first.
    // `ritaglia`: under the clip of the footprint in whole device pixels, as a window that
    // repaints only that sees it.
    QImage fotogramma(double t, const QSizeF& area, const QRectF& zona, double dpr,
                      const QColor& sfondo, bool ritaglia = false);

private:
    const double inizio_;
    PianificatoreVirtuale tempo_;
    Voce voce_;
    DinoScene scena_;
};

// The pixels two images of one 32-bit format differ in, exactly; more than all of them when
// their sizes or formats differ.
int pixelDiversi(const QImage& a, const QImage& b);

}  // namespace ciarlino::test
