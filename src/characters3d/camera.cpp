/*
 * Builds the projection afresh from the camera's fields; in orthographic mode, half height 2 at
 * aspect 1.5 spans x from −3 to 3.
 */
#include "characters3d/camera.h"

namespace ciarlino {

QMatrix4x4 Camera::proiezione(double aspetto) const {
    QMatrix4x4 p;
    if (ortografica) {
        const float h = float(scalaOrtografica), w = float(scalaOrtografica * aspetto);
        p.ortho(-w, w, -h, h, float(zVicino), float(zLontano));
    } else {
        p.perspective(float(campoVisivo), float(aspetto), float(zVicino), float(zLontano));
    }
    return p;
}

}  // namespace ciarlino
