#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <optional>

namespace ciarlino {

// How a surface answers light. Only one model exists: Blinn, where
//   colour = diffuse·Σambient + diffuse·Σ max(0, N·L)·light + specular·Σ max(0, H·N)^e·light
// with e = 128 × lucentezza, every term in linear light (colours are given in sRGB).
// A material has identity: nodes and geometries that share one share its changes.
class Materiale final {
public:
    Materiale() = default;
    Q_DISABLE_COPY_MOVE(Materiale)

    static std::shared_ptr<Materiale> crea(const QColor& diffuso, const QColor& speculare,
                                           double lucentezza);

    QColor diffuso{Qt::white};
    QColor speculare{Qt::black};
    // 0 to 1; the exponent of the highlight is 128 × lucentezza.
    double lucentezza = 0.5;
    // Absent for materials built in code; the name of the material file for loaded parts.
    std::optional<QString> nome;

    double esponente() const { return 128.0 * lucentezza; }
};

}  // namespace ciarlino
