#include "maglia.h"

#include <meshoptimizer.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <cmath>
#include <limits>

namespace personaggi {

namespace {

constexpr int lato = 8;  // voxels per side of the blocks that are skipped when far from the surface

double volumeFirmato(const std::vector<V3>& p, const std::vector<std::uint32_t>& t) {
    double v = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        v += punto(p[t[i]], vettoriale(p[t[i + 1]], p[t[i + 2]]));
    }
    return v / 6.0;
}

}  // namespace

Maglia meshaForma(const Forma& forma, double voxel, double tolleranza) {
    Maglia m;
    if (forma.scatola.vuota()) return m;
    const double banda = 3.0 * voxel;
    const Scatola s = allarga(forma.scatola, banda + voxel);
    const int i0 = static_cast<int>(std::floor(s.min.x / voxel)),
              j0 = static_cast<int>(std::floor(s.min.y / voxel)),
              k0 = static_cast<int>(std::floor(s.min.z / voxel));
    const int i1 = static_cast<int>(std::ceil(s.max.x / voxel)),
              j1 = static_cast<int>(std::ceil(s.max.y / voxel)),
              k1 = static_cast<int>(std::ceil(s.max.z / voxel));

    auto griglia = openvdb::FloatGrid::create(static_cast<float>(banda));
    griglia->setTransform(openvdb::math::Transform::createLinearTransform(voxel));
    griglia->setGridClass(openvdb::GRID_LEVEL_SET);
    auto accesso = griglia->getAccessor();
    const double mezzaDiagonale = std::sqrt(3.0) * 0.5 * lato * voxel;
    for (int bi = i0; bi <= i1; bi += lato) {
        for (int bj = j0; bj <= j1; bj += lato) {
            for (int bk = k0; bk <= k1; bk += lato) {
                const V3 centro{(bi + lato * 0.5) * voxel, (bj + lato * 0.5) * voxel,
                                (bk + lato * 0.5) * voxel};
                // The distances are bounds, not exact: keep a wide margin before skipping.
                if (std::abs(forma(centro)) > 1.5 * (mezzaDiagonale + banda)) continue;
                for (int i = bi; i < bi + lato && i <= i1; ++i) {
                    for (int j = bj; j < bj + lato && j <= j1; ++j) {
                        for (int k = bk; k < bk + lato && k <= k1; ++k) {
                            const double d = forma({i * voxel, j * voxel, k * voxel});
                            if (std::abs(d) < banda) {
                                accesso.setValue(openvdb::Coord(i, j, k), static_cast<float>(d));
                            }
                        }
                    }
                }
            }
        }
    }
    openvdb::tools::signedFloodFill(griglia->tree());

    std::vector<openvdb::Vec3s> punti;
    std::vector<openvdb::Vec3I> triangoli;
    std::vector<openvdb::Vec4I> quadri;
    openvdb::tools::volumeToMesh(*griglia, punti, triangoli, quadri, 0.0, 0.0);
    if (punti.empty()) return m;

    std::vector<V3> p(punti.size());
    for (std::size_t i = 0; i < punti.size(); ++i) p[i] = {punti[i].x(), punti[i].y(), punti[i].z()};
    std::vector<std::uint32_t> t;
    t.reserve(triangoli.size() * 3 + quadri.size() * 6);
    for (const auto& tr : triangoli) t.insert(t.end(), {tr[0], tr[1], tr[2]});
    for (const auto& q : quadri) {
        // Split along the shorter diagonal.
        if (lunghezza(p[q[0]] - p[q[2]]) <= lunghezza(p[q[1]] - p[q[3]])) {
            t.insert(t.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        } else {
            t.insert(t.end(), {q[0], q[1], q[3], q[1], q[2], q[3]});
        }
    }
    if (volumeFirmato(p, t) < 0) {
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) std::swap(t[i + 1], t[i + 2]);
    }

    std::vector<float> pf(p.size() * 3);
    for (std::size_t i = 0; i < p.size(); ++i) {
        pf[i * 3] = static_cast<float>(p[i].x);
        pf[i * 3 + 1] = static_cast<float>(p[i].y);
        pf[i * 3 + 2] = static_cast<float>(p[i].z);
    }
    const float scala = meshopt_simplifyScale(pf.data(), p.size(), sizeof(float) * 3);
    std::vector<std::uint32_t> semplice(t.size());
    const std::size_t n =
        meshopt_simplify(semplice.data(), t.data(), t.size(), pf.data(), p.size(),
                         sizeof(float) * 3, 0, static_cast<float>(tolleranza / scala), 0, nullptr);
    semplice.resize(n);

    // Keep only the vertices in use, numbered in order of first use.
    std::vector<std::uint32_t> nuovo(p.size(), std::numeric_limits<std::uint32_t>::max());
    for (std::uint32_t& i : semplice) {
        if (nuovo[i] == std::numeric_limits<std::uint32_t>::max()) {
            nuovo[i] = static_cast<std::uint32_t>(m.posizioni.size());
            m.posizioni.push_back(p[i]);
            m.normali.push_back(gradiente(forma, p[i], voxel * 0.5));
        }
        i = nuovo[i];
    }
    m.indici = std::move(semplice);
    return m;
}

}  // namespace personaggi
