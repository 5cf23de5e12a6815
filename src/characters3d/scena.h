#pragma once

#include <QColor>
#include <memory>

#include "characters3d/nodo.h"

namespace ciarlino {

// A scene: a root node (never moved) and a background colour, clear unless set.
class Scena final {
public:
    Scena();
    Q_DISABLE_COPY_MOVE(Scena)
    static std::shared_ptr<Scena> crea() { return std::make_shared<Scena>(); }

    const std::shared_ptr<Nodo>& radice() const { return radice_; }
    QColor sfondo{Qt::transparent};

    // Advances every action in the scene to time t (see Nodo::avanza).
    void avanza(double t) { radice_->avanza(t); }

private:
    std::shared_ptr<Nodo> radice_;
};

}  // namespace ciarlino
