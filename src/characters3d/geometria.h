#pragma once

#include <QMatrix4x4>
#include <QVector3D>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "characters3d/materiale.h"

namespace ciarlino {

// Triangles in a geometry's own frame: one list of positions and normals, and one or more
// parts, each a list of triangle indices into them. Part i is drawn with material
// i mod (number of materials of the geometry), so a mesh with several materials carries one
// part per material, in the order of its material list.
struct DatiMesh {
    struct Parte {
        std::vector<std::uint32_t>
            indici;  // three per triangle, counter-clockwise seen from outside
    };
    std::vector<QVector3D> posizioni;
    std::vector<QVector3D> normali;  // one per position, unit length
    std::vector<Parte> parti;
};

// The shape a node shows, with its ordered list of materials. A geometry has identity: nodes
// that share one (clones do) share its shape and its materials, and a renderer uploads it once.
//
// - sfera: centred at the origin; always 48 segments around.
// - cono: centred, axis +y, from y = −h/2 (bottom) to y = +h/2 (top); a top radius of 0 gives a
//   point on top.
// - capsula: centred, along y, total height h including both hemispherical caps.
// - mesh: triangles as given (for loaded parts).
class Geometria final {
public:
    enum class Tipo { sfera, cono, capsula, mesh };

    static std::shared_ptr<Geometria> sfera(double raggio);
    static std::shared_ptr<Geometria> cono(double raggioCima, double raggioBase, double altezza);
    static std::shared_ptr<Geometria> capsula(double raggioCalotta, double altezza);
    static std::shared_ptr<Geometria> mesh(std::shared_ptr<const DatiMesh> dati);

    explicit Geometria(Tipo tipo);
    Q_DISABLE_COPY_MOVE(Geometria)

    Tipo tipo() const { return tipo_; }
    double raggio() const { return raggio_; }  // sphere radius, cone bottom, capsule cap
    double raggioCima() const { return raggioCima_; }
    double altezza() const { return altezza_; }
    int segmenti() const { return segmenti_; }
    void impostaSegmenti(int n);

    // Ordered; read and replaced whole.
    const std::vector<std::shared_ptr<Materiale>>& materiali() const { return materiali_; }
    void impostaMateriali(std::vector<std::shared_ptr<Materiale>> materiali) {
        materiali_ = std::move(materiali);
    }
    // The material for part i (none when the list is empty).
    std::shared_ptr<Materiale> materialePerParte(std::size_t i) const;

    // The triangles to draw, and the transform that fits them to this geometry's size:
    // spheres of any radius share one unit sphere per segment count, scaled here.
    std::shared_ptr<const DatiMesh> triangoli() const;
    QMatrix4x4 adattamento() const;
    // The same shape with fewer segments around (at most segmenti()), for drawing it small;
    // meshes are given back as they are.
    std::shared_ptr<const DatiMesh> triangoliCon(int segmenti) const;
    // The unit sphere with that many segments around (shared by the whole process).
    static std::shared_ptr<const DatiMesh> sferaUnitaria(int segmenti);

private:
    Tipo tipo_;
    double raggio_ = 1;
    double raggioCima_ = 0;
    double altezza_ = 1;
    int segmenti_ = 48;
    std::vector<std::shared_ptr<Materiale>> materiali_;
    mutable std::shared_ptr<const DatiMesh> triangoli_;
    mutable std::map<int, std::shared_ptr<const DatiMesh>> ridotti_;
};

}  // namespace ciarlino
