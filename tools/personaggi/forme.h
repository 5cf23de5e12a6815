// Signed-distance shapes for modelling the characters: primitives, their smooth blends and
// transforms. Every shape carries a box that holds its whole inside, so a shell is meshed only
// where it can be.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace personaggi {

struct V3 {
    double x = 0, y = 0, z = 0;
};

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator*(double s, V3 a) { return a * s; }
inline double punto(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 vettoriale(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double lunghezza(V3 a) { return std::sqrt(punto(a, a)); }
inline V3 normalizza(V3 a) {
    const double l = lunghezza(a);
    return l > 0 ? a * (1.0 / l) : V3{0, 1, 0};
}

// An axis-aligned box; empty when min > max.
struct Scatola {
    V3 min{1, 1, 1}, max{-1, -1, -1};
    bool vuota() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

inline Scatola allarga(Scatola s, double d) {
    if (s.vuota()) return s;
    return {s.min - V3{d, d, d}, s.max + V3{d, d, d}};
}
inline Scatola unisci(Scatola a, Scatola b) {
    if (a.vuota()) return b;
    if (b.vuota()) return a;
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}
inline Scatola interseca(Scatola a, Scatola b) {
    return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y), std::max(a.min.z, b.min.z)},
            {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y), std::min(a.max.z, b.max.z)}};
}

// A rotation as three orthonormal rows.
struct M3 {
    V3 r0{1, 0, 0}, r1{0, 1, 0}, r2{0, 0, 1};
    V3 per(V3 v) const { return {punto(r0, v), punto(r1, v), punto(r2, v)}; }
    V3 perTrasposta(V3 v) const { return r0 * v.x + r1 * v.y + r2 * v.z; }
};
M3 rotX(double a);
M3 rotY(double a);
M3 rotZ(double a);
M3 operator*(const M3& a, const M3& b);

// A shape: its distance (negative inside) and a box around its inside.
struct Forma {
    std::function<double(V3)> d;
    Scatola scatola;
    double operator()(V3 p) const { return d(p); }
};

// Primitives.
Forma sfera(V3 c, double r);
Forma ellissoide(V3 c, V3 raggi);
Forma capsula(V3 a, V3 b, double r);
Forma cono(V3 a, V3 b, double ra, double rb);  // rounded cone between two spheres
Forma scatola(V3 c, V3 meta, double raggio);   // rounded box
Forma toro(V3 c, double R, double r);          // in the xz plane
Forma semispazio(V3 punto, V3 normale);        // inside is where (p - punto)·normale < 0

// Blends: k is the blend radius (0 for a hard edge).
Forma unione(const Forma& a, const Forma& b, double k = 0);
Forma unione(std::initializer_list<Forma> forme, double k = 0);
Forma differenza(const Forma& a, const Forma& b, double k = 0);
Forma intersezione(const Forma& a, const Forma& b, double k = 0);
Forma gonfia(const Forma& a, double d);

// Transforms: the shape turned by r about c, moved, scaled, mirrored across z = 0.
Forma ruota(const Forma& a, V3 c, const M3& r);
Forma sposta(const Forma& a, V3 t);
Forma specchioZ(const Forma& a);

// The outward normal at p, from the gradient.
V3 gradiente(const Forma& f, V3 p, double h);

}  // namespace personaggi
