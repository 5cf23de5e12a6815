/*
 * Builds solid shapes as distance functions, negative inside, each paired with a box that bounds
 * the inside. Blends and transforms wrap the functions of their operands in a new one and derive
 * the new box from the old ones, so a whole model ends up as one nested call per sampled point.
 * The captured functions are copies, so operands may be temporaries. A box may be larger than its
 * shape but must never be smaller, or the mesher would cut the surface.
 */
#include "forme.h"

#include <vector>

namespace personaggi {

// Angles are in radians and turn counterclockwise seen from the positive axis: a quarter turn here
// takes y to z.
M3 rotX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0}, {0, c, -s}, {0, s, c}};
}
M3 rotY(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
}
M3 rotZ(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
}
// The product applies `b` first, then `a`. The columns of `b` are gathered so that each entry is a
// row by column dot product.
M3 operator*(const M3& a, const M3& b) {
    const V3 bc0{b.r0.x, b.r1.x, b.r2.x}, bc1{b.r0.y, b.r1.y, b.r2.y}, bc2{b.r0.z, b.r1.z, b.r2.z};
    return {{punto(a.r0, bc0), punto(a.r0, bc1), punto(a.r0, bc2)},
            {punto(a.r1, bc0), punto(a.r1, bc1), punto(a.r1, bc2)},
            {punto(a.r2, bc0), punto(a.r2, bc1), punto(a.r2, bc2)}};
}

namespace {

constexpr double enorme = 1e3;

Scatola attorno(V3 c, V3 r) { return {c - r, c + r}; }

// Minimum rounded where the two values are closer than `k`; further apart it is the plain one. The
// dip is deepest when they are equal, k / 4: 1 and 1 with k = 0.4 give 0.9.
double smin(double a, double b, double k) {
    if (k <= 0) return std::min(a, b);
    const double h = std::max(k - std::abs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k * 0.25;
}
double smax(double a, double b, double k) { return -smin(-a, -b, k); }
double segno(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

}  // namespace

Forma sfera(V3 c, double r) {
    return {[c, r](V3 p) { return lunghezza(p - c) - r; }, attorno(c, {r, r, r})};
}

Forma ellissoide(V3 c, V3 r) {
    return {[c, r](V3 p) {
                const V3 q = p - c;
                const V3 a{q.x / r.x, q.y / r.y, q.z / r.z};
                const V3 b{q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)};
                const double k0 = lunghezza(a), k1 = lunghezza(b);
                // At the centre the formula below would be 0 / 0; the nearest surface is one
                // smallest radius away.
                if (k1 == 0) return -std::min({r.x, r.y, r.z});
                return k0 * (k0 - 1.0) / k1;
            },
            attorno(c, r)};
}

Forma capsula(V3 a, V3 b, double r) { return cono(a, b, r, r); }

Forma cono(V3 a, V3 b, double r1, double r2) {
    return {[a, b, r1, r2](V3 p) {
                const V3 ba = b - a;
                const double l2 = punto(ba, ba);
                // With both ends at one point there is no axis to project on, so the larger sphere
                // is the shape.
                if (l2 == 0) return lunghezza(p - a) - std::max(r1, r2);
                const double rr = r1 - r2;
                const double a2 = l2 - rr * rr;
                const double il2 = 1.0 / l2;
                const V3 pa = p - a;
                const double y = punto(pa, ba);
                const double z = y - l2;
                const V3 w = pa * l2 - ba * y;
                const double x2 = punto(w, w);
                const double y2 = y * y * l2;
                const double z2 = z * z * l2;
                const double k = segno(rr) * rr * rr * x2;
                // Past the end at `b` its sphere is nearest, before the end at `a` the other one;
                // in between it is the slanted side. Lengths stay squared and scaled by `l2`, so
                // each case takes one square root.
                if (segno(z) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - r2;
                if (segno(y) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - r1;
                return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - r1;
            },
            unisci(attorno(a, {r1, r1, r1}), attorno(b, {r2, r2, r2}))};
}

Forma scatola(V3 c, V3 meta, double raggio) {
    return {[c, meta, raggio](V3 p) {
                const V3 d = p - c;
                // The box is shrunk by `raggio` and grown back by it at the end, which rounds the
                // edges while the faces stay at `meta`.
                const V3 q{std::abs(d.x) - meta.x + raggio, std::abs(d.y) - meta.y + raggio,
                           std::abs(d.z) - meta.z + raggio};
                const V3 fuori{std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0)};
                return lunghezza(fuori) + std::min(std::max({q.x, q.y, q.z}), 0.0) - raggio;
            },
            attorno(c, meta)};
}

Forma toro(V3 c, double R, double r) {
    return {[c, R, r](V3 p) {
                const V3 d = p - c;
                const double qx = std::sqrt(d.x * d.x + d.z * d.z) - R;
                return std::sqrt(qx * qx + d.y * d.y) - r;
            },
            attorno(c, {R + r, r, R + r})};
}

// It has no end, so its box is just a very large one; intersect it with a bounded shape before
// meshing. The normal is made unit length so that the value is a true distance.
Forma semispazio(V3 o, V3 n) {
    n = normalizza(n);
    return {[o, n](V3 p) { return punto(p - o, n); },
            {{-enorme, -enorme, -enorme}, {enorme, enorme, enorme}}};
}

Forma unione(const Forma& a, const Forma& b, double k) {
    // The blend swells the surface outwards by at most k / 4, hence the wider box.
    return {[a = a.d, b = b.d, k](V3 p) { return smin(a(p), b(p), k); },
            allarga(unisci(a.scatola, b.scatola), k * 0.25)};
}

// The list must not be empty. Shapes are blended one after another, so with a positive `k` their
// order can alter the result.
Forma unione(std::initializer_list<Forma> forme, double k) {
    std::vector<Forma> tutte(forme);
    Forma r = tutte.front();
    for (std::size_t i = 1; i < tutte.size(); ++i) r = unione(r, tutte[i], k);
    return r;
}

Forma differenza(const Forma& a, const Forma& b, double k) {
    // Cutting never adds to `a`, even when smoothed, so its box still holds.
    return {[a = a.d, b = b.d, k](V3 p) { return smax(a(p), -b(p), k); }, a.scatola};
}

Forma intersezione(const Forma& a, const Forma& b, double k) {
    return {[a = a.d, b = b.d, k](V3 p) { return smax(a(p), b(p), k); },
            interseca(a.scatola, b.scatola)};
}

Forma gonfia(const Forma& a, double d) {
    // A negative `d` shrinks the shape; the box is then left as it is, larger than needed.
    return {[a = a.d, d](V3 p) { return a(p) - d; }, allarga(a.scatola, std::max(d, 0.0))};
}

Forma ruota(const Forma& a, V3 c, const M3& r) {
    Scatola s;
    if (!a.scatola.vuota()) {
        // The bits of `i` choose the corner: 5 is max x, min y, max z. The new box encloses all
        // eight once turned.
        for (int i = 0; i < 8; ++i) {
            const V3 angolo{(i & 1) ? a.scatola.max.x : a.scatola.min.x,
                            (i & 2) ? a.scatola.max.y : a.scatola.min.y,
                            (i & 4) ? a.scatola.max.z : a.scatola.min.z};
            const V3 q = c + r.per(angolo - c);
            s = unisci(s, {q, q});
        }
    }
    // The shape is evaluated at the point turned back.
    return {[a = a.d, c, r](V3 p) { return a(c + r.perTrasposta(p - c)); }, s};
}

Forma sposta(const Forma& a, V3 t) {
    return {[a = a.d, t](V3 p) { return a(p - t); },
            a.scatola.vuota() ? a.scatola : Scatola{a.scatola.min + t, a.scatola.max + t}};
}

// Only the half of `a` at z ≥ 0 is read, and it appears on both sides. A box from z = 1 to 3
// becomes -3 to 3.
Forma specchioZ(const Forma& a) {
    Scatola s = a.scatola;
    if (!s.vuota()) {
        const double z = std::max(std::abs(s.min.z), std::abs(s.max.z));
        s.min.z = -z;
        s.max.z = z;
    }
    return {[a = a.d](V3 p) { return a({p.x, p.y, std::abs(p.z)}); }, s};
}

// Central differences, not divided by 2h because normalising drops the factor. Where they cancel
// out, the normal falls back to +y.
V3 gradiente(const Forma& f, V3 p, double h) {
    const double dx = f({p.x + h, p.y, p.z}) - f({p.x - h, p.y, p.z});
    const double dy = f({p.x, p.y + h, p.z}) - f({p.x, p.y - h, p.z});
    const double dz = f({p.x, p.y, p.z + h}) - f({p.x, p.y, p.z - h});
    return normalizza({dx, dy, dz});
}

}  // namespace personaggi
