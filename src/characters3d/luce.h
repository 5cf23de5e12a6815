#pragma once

#include <QColor>
#include <memory>

namespace ciarlino {

// A light carried by a node. Intensity 1000 is full strength (the colour as it is).
// - ambient: lights every surface evenly, wherever the node is;
// - direzionale: shines along −z of its node, aimed by the node's rotation;
// - omni: shines from its node's position in every direction, without falling off.
class Luce final {
public:
    enum class Tipo { ambiente, direzionale, omni };

    explicit Luce(Tipo t) : tipo(t) {}
    Q_DISABLE_COPY_MOVE(Luce)

    static std::shared_ptr<Luce> crea(Tipo tipo, const QColor& colore, double intensita) {
        auto l = std::make_shared<Luce>(tipo);
        l->colore = colore;
        l->intensita = intensita;
        return l;
    }

    Tipo tipo;
    QColor colore{Qt::white};
    double intensita = 1000;
};

}  // namespace ciarlino
