/*
 * Builds the triangles of spheres, cones and capsules by sweeping a profile of rings about y, and
 * hands loaded meshes back as given. The shape functions only write a profile; rivoluzione turns
 * it into positions, normals and a single part of indices. Triangles are made on first request and
 * kept: unit spheres in a process-wide map, with adattamento scaling them to size, the other
 * shapes inside the geometry, at full detail and once per reduced segment count. Changing the
 * segment count drops what the geometry has kept.
 */
#include "characters3d/geometria.h"

#include <QtGlobal>
#include <cmath>
#include <map>
#include <numbers>

namespace ciarlino {
namespace {

constexpr double pi = std::numbers::pi;

// A surface of revolution about y: a profile of (radius, y, normal radius, normal y) rings,
// bottom to top, swept around in `segmenti` steps. Rings of radius 0 are poles.
struct Anello {
    double r, y, nr, ny;
};

// Vertex s of ring i lands at index i × colonne + s, which the index loop relies on: with 48
// segments a row holds 49 vertices, so ring 1 starts at 49. Needs segmenti above 0, since the
// angle is divided by it.
DatiMesh rivoluzione(const std::vector<Anello>& profilo, int segmenti) {
    DatiMesh m;
    const int colonne = segmenti + 1;  // the seam repeats its first column
    for (const Anello& a : profilo) {
        for (int s = 0; s < colonne; ++s) {
            // From +z towards +x, so triangles below turn counter-clockwise seen from outside.
            const double phi = 2 * pi * s / segmenti;
            const double c = std::cos(phi), sn = std::sin(phi);
            m.posizioni.emplace_back(float(a.r * sn), float(a.y), float(a.r * c));
            QVector3D n(float(a.nr * sn), float(a.ny), float(a.nr * c));
            // Profiles may give normals of any length, such as the (1, pendenza) of a cone's side;
            // they become unit length here.
            m.normali.push_back(n.normalized());
        }
    }
    DatiMesh::Parte parte;
    for (std::size_t i = 0; i + 1 < profilo.size(); ++i) {
        for (int s = 0; s < segmenti; ++s) {
            const auto a = std::uint32_t(i * colonne + s), b = a + 1;
            const auto c = std::uint32_t((i + 1) * colonne + s), d = c + 1;
            // Each cell splits into a-b-d, with two corners on the lower ring, and a-d-c, with two
            // on the upper. On a pole those two corners coincide, so that triangle would have no
            // area and is left out.
            if (profilo[i].r > 0) parte.indici.insert(parte.indici.end(), {a, b, d});
            if (profilo[i + 1].r > 0) parte.indici.insert(parte.indici.end(), {a, d, c});
        }
    }
    m.parti.push_back(std::move(parte));
    return m;
}

DatiMesh faiSferaUnitaria(int segmenti) {
    std::vector<Anello> profilo;
    // At least two bands, so that one ring with a real radius lies between the poles: 3 segments
    // would otherwise give 3 / 2 = 1 band and no surface.
    const int anelli = std::max(2, segmenti / 2);
    for (int i = 0; i <= anelli; ++i) {
        const double theta = pi * i / anelli - pi / 2;  // −π/2 at the bottom
        // The poles get an exact 0 because cos(π/2) comes out as a tiny positive number, which
        // would pass the radius test in rivoluzione.
        const double r = i == 0 || i == anelli ? 0.0 : std::cos(theta);
        profilo.push_back({r, std::sin(theta), std::cos(theta), std::sin(theta)});
    }
    return rivoluzione(profilo, segmenti);
}

DatiMesh tronco(double rCima, double rBase, double h, int segmenti) {
    // Side normals lean by the slope; caps get their own rings so their edges stay sharp.
    const double pendenza = (rBase - rCima) / h;
    std::vector<Anello> profilo{{0, -h / 2, 0, -1},
                                {rBase, -h / 2, 0, -1},
                                {rBase, -h / 2, 1, pendenza},
                                {rCima, h / 2, 1, pendenza}};
    // With a top radius of 0 the side's last ring is already the pole, so no cap is added.
    if (rCima > 0) {
        profilo.push_back({rCima, h / 2, 0, 1});
        profilo.push_back({0, h / 2, 0, 1});
    }
    return rivoluzione(profilo, segmenti);
}

DatiMesh capsulaDi(double r, double h, int segmenti) {
    // Radius 1 and height 3 give 0.5: the caps are centred at y = ±0.5 and end at ±1.5. A height
    // below 2r is held at 0, which leaves a sphere of radius r.
    const double mezzo = std::max(0.0, h / 2 - r);  // half the straight part
    const int quarto = std::max(2, segmenti / 4);
    std::vector<Anello> profilo;
    for (int i = 0; i <= quarto; ++i) {
        const double theta = -pi / 2 + (pi / 2) * i / quarto;
        profilo.push_back({i == 0 ? 0.0 : r * std::cos(theta), -mezzo + r * std::sin(theta),
                           std::cos(theta), std::sin(theta)});
    }
    // The equator is written by both caps, at −mezzo and +mezzo, and the band between those two
    // rings is the straight side.
    for (int i = 0; i <= quarto; ++i) {
        const double theta = (pi / 2) * i / quarto;
        profilo.push_back({i == quarto ? 0.0 : r * std::cos(theta), mezzo + r * std::sin(theta),
                           std::cos(theta), std::sin(theta)});
    }
    return rivoluzione(profilo, segmenti);
}

}  // namespace

Geometria::Geometria(Tipo tipo) : tipo_(tipo) {}

std::shared_ptr<Geometria> Geometria::sfera(double raggio) {
    auto g = std::make_shared<Geometria>(Tipo::sfera);
    g->raggio_ = raggio;
    return g;
}

std::shared_ptr<Geometria> Geometria::cono(double raggioCima, double raggioBase, double altezza) {
    auto g = std::make_shared<Geometria>(Tipo::cono);
    g->raggioCima_ = raggioCima;
    g->raggio_ = raggioBase;
    g->altezza_ = altezza;
    return g;
}

std::shared_ptr<Geometria> Geometria::capsula(double raggioCalotta, double altezza) {
    auto g = std::make_shared<Geometria>(Tipo::capsula);
    g->raggio_ = raggioCalotta;
    g->altezza_ = altezza;
    return g;
}

std::shared_ptr<Geometria> Geometria::mesh(std::shared_ptr<const DatiMesh> dati) {
    auto g = std::make_shared<Geometria>(Tipo::mesh);
    g->triangoli_ = std::move(dati);
    return g;
}

void Geometria::impostaSegmenti(int n) {
    n = std::max(3, n);
    if (n == segmenti_) return;
    segmenti_ = n;
    // A mesh keeps its triangles, as there are no measurements to rebuild them from.
    if (tipo_ != Tipo::mesh) {
        triangoli_.reset();
        ridotti_.clear();
    }
}

std::shared_ptr<Materiale> Geometria::materialePerParte(std::size_t i) const {
    if (materiali_.empty()) return nullptr;
    return materiali_[i % materiali_.size()];
}

std::shared_ptr<const DatiMesh> Geometria::triangoli() const {
    if (triangoli_) return triangoli_;
    switch (tipo_) {
        case Tipo::sfera:
            triangoli_ = sferaUnitaria(segmenti_);
            break;
        case Tipo::cono:
            triangoli_ =
                std::make_shared<const DatiMesh>(tronco(raggioCima_, raggio_, altezza_, segmenti_));
            break;
        case Tipo::capsula:
            triangoli_ = std::make_shared<const DatiMesh>(capsulaDi(raggio_, altezza_, segmenti_));
            break;
        case Tipo::mesh:
            // A mesh created with null data yields an empty list, so the result is never null.
            triangoli_ = std::make_shared<const DatiMesh>();
            break;
    }
    return triangoli_;
}

std::shared_ptr<const DatiMesh> Geometria::sferaUnitaria(int segmenti) {
    // One unit sphere per segment count for the whole process.
    static std::map<int, std::shared_ptr<const DatiMesh>> unitarie;
    // The key is clamped just like the build below, so requests for 1 and for 3 segments share one
    // entry.
    auto& u = unitarie[std::max(3, segmenti)];
    if (!u) u = std::make_shared<const DatiMesh>(faiSferaUnitaria(std::max(3, segmenti)));
    return u;
}

std::shared_ptr<const DatiMesh> Geometria::triangoliCon(int segmenti) const {
    if (tipo_ == Tipo::mesh || segmenti >= segmenti_) return triangoli();
    segmenti = std::max(3, segmenti);
    if (tipo_ == Tipo::sfera) return sferaUnitaria(segmenti);
    auto& r = ridotti_[segmenti];
    if (!r) {
        r = std::make_shared<const DatiMesh>(tipo_ == Tipo::cono
                                                 ? tronco(raggioCima_, raggio_, altezza_, segmenti)
                                                 : capsulaDi(raggio_, altezza_, segmenti));
    }
    return r;
}

QMatrix4x4 Geometria::adattamento() const {
    QMatrix4x4 m;
    // Cones and capsules are already built at their real size and keep the identity.
    if (tipo_ == Tipo::sfera) m.scale(float(raggio_));
    return m;
}

}  // namespace ciarlino
