#pragma once

#include <QMatrix4x4>
#include <memory>

namespace ciarlino {

// A camera carried by a node; it looks along −z of its node, y up.
class Camera final {
public:
    Camera() = default;
    Q_DISABLE_COPY_MOVE(Camera)

    bool ortografica = false;
    // Orthographic: half the visible height, in scene units (the width follows the aspect).
    double scalaOrtografica = 1.0;
    // Perspective: the vertical field of view, in degrees.
    double campoVisivo = 60.0;
    double zVicino = 1.0;
    double zLontano = 100.0;

    // The projection for a viewport of the given width / height.
    QMatrix4x4 proiezione(double aspetto) const;
};

}  // namespace ciarlino
