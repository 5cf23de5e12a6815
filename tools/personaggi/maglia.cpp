#include "maglia.h"

#include <meshoptimizer.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
            r.resize(meshopt_simplify(
                r.data(), t.data(), t.size(), pf.data(), vertici, sizeof(float) * 3, 0,
                static_cast<float>(tolleranza * passo * prova / scala), 0, nullptr));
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

namespace {

// One try at a closed surface, with the sampling grid moved by `scarto`: positions rounded to
// the decimals the files keep, and the vertices that rounding puts at one point welded. Empty
// when the result is not closed.
std::vector<std::uint32_t> superficie(const Forma& forma, double voxel, V3 scarto,
                                      std::vector<V3>& p) {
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
                const V3 centro = V3{(bi + lato * 0.5) * voxel, (bj + lato * 0.5) * voxel,
                                     (bk + lato * 0.5) * voxel} +
                                  scarto;
                // The distances are bounds, not exact: keep a wide margin before skipping.
                if (std::abs(forma(centro)) > 1.5 * (mezzaDiagonale + banda)) continue;
                for (int i = bi; i < bi + lato && i <= i1; ++i) {
                    for (int j = bj; j < bj + lato && j <= j1; ++j) {
                        for (int k = bk; k < bk + lato && k <= k1; ++k) {
                            const double d = forma(V3{i * voxel, j * voxel, k * voxel} + scarto);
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
    p.clear();
    if (punti.empty()) return {};

    // Rounded as the files keep them; equal points become one vertex.
    std::map<std::array<long long, 3>, std::uint32_t> perPunto;
    std::vector<std::uint32_t> mappa(punti.size());
    for (std::size_t i = 0; i < punti.size(); ++i) {
        const std::array<long long, 3> q{std::llround((punti[i].x() + scarto.x) * 1e4),
                                         std::llround((punti[i].y() + scarto.y) * 1e4),
                                         std::llround((punti[i].z() + scarto.z) * 1e4)};
        const auto [it, nuovo] = perPunto.emplace(q, static_cast<std::uint32_t>(p.size()));
        if (nuovo) p.push_back({q[0] * 1e-4, q[1] * 1e-4, q[2] * 1e-4});
        mappa[i] = it->second;
    }
    std::vector<std::uint32_t> t;
    t.reserve(triangoli.size() * 3 + quadri.size() * 6);
    auto aggiungi = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        a = mappa[a];
        b = mappa[b];
        c = mappa[c];
        if (a != b && b != c && a != c) t.insert(t.end(), {a, b, c});
    };
    for (const auto& tr : triangoli) aggiungi(tr[0], tr[1], tr[2]);
    for (const auto& q : quadri) {
        // Split along the shorter diagonal.
        if (lunghezza(p[mappa[q[0]]] - p[mappa[q[2]]]) <=
            lunghezza(p[mappa[q[1]]] - p[mappa[q[3]]])) {
            aggiungi(q[0], q[1], q[2]);
            aggiungi(q[0], q[2], q[3]);
        } else {
            aggiungi(q[0], q[1], q[3]);
            aggiungi(q[1], q[2], q[3]);
        }
    }
    togliPinne(t);
    if (!chiusa(t)) return {};
    if (volumeFirmato(p, t) < 0) {
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) std::swap(t[i + 1], t[i + 2]);
    }
    return t;
}

}  // namespace

Maglia meshaForma(const Forma& forma, double voxel, double tolleranza, const char* nome) {
    Maglia m;
    if (forma.scatola.vuota()) return m;
    std::vector<V3> p;
    std::vector<std::uint32_t> t;
    // A point where two sheets of the surface touch makes it not closed; a grid moved by a
    // fraction of a voxel samples the shape elsewhere and usually misses it.
    for (const V3 f :
         {V3{0, 0, 0}, V3{0.31, 0.17, 0.23}, V3{0.61, 0.43, 0.11}, V3{0.13, 0.71, 0.47}}) {
        t = superficie(forma, voxel, f * voxel, p);
        if (!t.empty()) break;
        if (std::getenv("PERSONAGGI_DIAGNOSI"))
            std::fprintf(stderr, "%s: griglia spostata\n", nome);
    }
    if (t.empty()) return m;

    std::vector<float> pf(p.size() * 3);
    for (std::size_t i = 0; i < p.size(); ++i) {
        pf[i * 3] = static_cast<float>(p[i].x);
        pf[i * 3 + 1] = static_cast<float>(p[i].y);
        pf[i * 3 + 2] = static_cast<float>(p[i].z);
    }
    std::vector<std::uint32_t> semplice = semplifica(t, pf, p.size(), tolleranza);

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
