#include "maglia.h"

#include <meshoptimizer.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <utility>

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

// Every edge used once each way: a closed surface wound one way throughout.
bool chiusa(const std::vector<std::uint32_t>& t) {
    if (t.empty()) return false;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> spigoli;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        for (int j = 0; j < 3; ++j) ++spigoli[{t[i + j], t[i + (j + 1) % 3]}];
    }
    for (const auto& [s, n] : spigoli) {
        if (n != 1) return false;
        const auto inverso = spigoli.find({s.second, s.first});
        if (inverso == spigoli.end() || inverso->second != 1) return false;
    }
    return true;
}

// Takes out the pairs of triangles on the same three vertices that a collapse can leave behind,
// thin fins with no inside.
void togliPinne(std::vector<std::uint32_t>& t) {
    std::map<std::array<std::uint32_t, 3>, std::vector<std::size_t>> per;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        std::array<std::uint32_t, 3> k{t[i], t[i + 1], t[i + 2]};
        std::sort(k.begin(), k.end());
        per[k].push_back(i);
    }
    std::vector<bool> via(t.size() / 3, false);
    for (const auto& [k, lista] : per) {
        if (lista.size() < 2) continue;
        for (std::size_t i : lista) via[i / 3] = true;
    }
    std::vector<std::uint32_t> r;
    r.reserve(t.size());
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        if (!via[i / 3]) r.insert(r.end(), {t[i], t[i + 1], t[i + 2]});
    }
    t = std::move(r);
}

// Simplifies in stages of growing tolerance, keeping each stage only if the surface stays
// closed: a collapse that would pinch it at one tolerance is usually avoided at a nearby one.
std::vector<std::uint32_t> semplifica(std::vector<std::uint32_t> t, const std::vector<float>& pf,
                                      std::size_t vertici, double tolleranza) {
    const float scala = meshopt_simplifyScale(pf.data(), vertici, sizeof(float) * 3);
    for (double passo : {0.125, 0.25, 0.5, 0.75, 1.0}) {
        for (double prova : {1.0, 0.85, 0.7}) {
            std::vector<std::uint32_t> r(t.size());
            r.resize(meshopt_simplify(r.data(), t.data(), t.size(), pf.data(), vertici,
                                      sizeof(float) * 3, 0,
                                      static_cast<float>(tolleranza * passo * prova / scala), 0,
                                      nullptr));
            togliPinne(r);
            if (chiusa(r)) {
                t = std::move(r);
                break;
            }
        }
    }
    return t;
}

}  // namespace

Maglia meshaForma(const Forma& forma, double voxel, double tolleranza, const char* nome) {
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
    if (std::getenv("PERSONAGGI_DIAGNOSI")) {
        std::fprintf(stderr, "grezza chiusa=%d tri=%zu quad=%zu\n", int(chiusa(t)), triangoli.size(), quadri.size());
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
    // The mesher can put two vertices at one point, which the simplifier takes for a seam:
    // try the mesh both as it is and with them welded, and keep the one that simplifies better.
    std::vector<std::uint32_t> semplice = semplifica(t, pf, p.size(), tolleranza);
    {
        std::vector<std::uint32_t> mappa(p.size());
        meshopt_generateVertexRemap(mappa.data(), nullptr, p.size(), pf.data(), p.size(),
                                    sizeof(float) * 3);
        std::vector<std::uint32_t> saldata;
        saldata.reserve(t.size());
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            const std::uint32_t a = mappa[t[i]], b = mappa[t[i + 1]], c = mappa[t[i + 2]];
            if (a != b && b != c && a != c) saldata.insert(saldata.end(), {a, b, c});
        }
        togliPinne(saldata);
        if (chiusa(saldata)) {
            std::vector<std::uint32_t> altra = semplifica(saldata, pf, p.size(), tolleranza);
            if (altra.size() < semplice.size()) semplice = std::move(altra);
        }
    }
    if (!chiusa(semplice)) return m;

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
