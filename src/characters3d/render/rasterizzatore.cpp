#include "characters3d/render/rasterizzatore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <memory>
#include <utility>

namespace ciarlino {
namespace {

constexpr int sub = 256;  // sub-pixel steps per pixel
constexpr int bitSub = 8;
// Triangles are clipped to this many times the view's half width and height beyond its
// centre, so that fixed-point positions stay small whatever the camera sees.
constexpr float fasciaGuardia = 8.0f;

// Linear light (0..1) to an 8-bit sRGB value: a table fine enough that no entry is off by more
// than a fifth of a step, even in the steep dark end.
constexpr int passiSrgb = 16384;
const std::array<std::uint8_t, passiSrgb>& tabellaSrgb() {
    static const std::array<std::uint8_t, passiSrgb> t = [] {
        std::array<std::uint8_t, passiSrgb> r{};
        for (int i = 0; i < passiSrgb; ++i)
            r[std::size_t(i)] = std::uint8_t(
                std::lround(srgbDaLineare(float(i) / (passiSrgb - 1)) * 255.0f));
        return r;
    }();
    return t;
}

const std::array<float, 256>& tabellaLineare() {
    static const std::array<float, 256> t = [] {
        std::array<float, 256> r{};
        for (int i = 0; i < 256; ++i) r[std::size_t(i)] = linearDaSrgb(float(i) / 255.0f);
        return r;
    }();
    return t;
}

inline std::uint32_t canale(const std::array<std::uint8_t, passiSrgb>& t, float c) {
    // Negative values and NaN end at 0, values above 1 at the last entry.
    const float k = c * float(passiSrgb - 1) + 0.5f;
    const int i = k > 0 ? (k < float(passiSrgb - 1) ? int(k) : passiSrgb - 1) : 0;
    return t[std::size_t(i)];
}

struct Fisso {
    std::int64_t x, y;  // in 1/256 of a pixel, y down
};

// An edge's function E(p) = dx·(p.y − a.y) − dy·(p.x − a.x), positive inside a triangle of
// positive area, lowered by one off the top and left edges so that a sample exactly on an
// edge belongs to one triangle only. In `I`, 32 bits when the triangle is small enough.
template <class I>
struct Lato {
    I iniziale;  // at the top-left corner of the first pixel of the box
    I passoX, passoY;
    std::array<I, 4> campione;  // from a pixel's corner to each sample
    I massimo;                  // the largest of `campione`
};

template <class I>
inline Lato<I> lato(Fisso a, Fisso b, std::int64_t x0, std::int64_t y0) {
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    // With y down and positive area, the interior is on the right of each edge: a top edge
    // runs right, a left edge runs up.
    const bool sopraOSinistra = dy < 0 || (dy == 0 && dx > 0);
    Lato<I> l;
    l.iniziale = I(dx * (y0 * sub - a.y) - dy * (x0 * sub - a.x) - (sopraOSinistra ? 0 : 1));
    l.passoX = I(-dy * sub);
    l.passoY = I(dx * sub);
    // Spans times a sample's offset: small enough for `I` whenever the sums are.
    const I ix = I(dx), iy = I(dy);
    for (std::size_t s = 0; s < 4; ++s)
        l.campione[s] = ix * I(Rasterizzatore::campioni[s][1]) - iy * I(Rasterizzatore::campioni[s][0]);
    l.massimo = std::max(std::max(l.campione[0], l.campione[1]), std::max(l.campione[2], l.campione[3]));
    return l;
}

struct Scatola {
    int x0, y0, x1, y1;  // inclusive; empty when x0 > x1 or y0 > y1
    bool piccola;        // whether the triangle's edge values fit in 32 bits
};

inline std::int64_t minimo(std::int64_t a, std::int64_t b, std::int64_t c) {
    return std::min(a, std::min(b, c));
}
inline std::int64_t massimo(std::int64_t a, std::int64_t b, std::int64_t c) {
    return std::max(a, std::max(b, c));
}

// Within the pixels of `parte` (not empty).
inline Scatola scatolaDi(Fisso a, Fisso b, Fisso c, const QRect& parte) {
    // Samples lie 1/8 to 7/8 into a pixel: only the pixels with a sample between the
    // triangle's extremes can have one inside.
    constexpr int primo = sub / 8, ultimo = sub - sub / 8;
    const std::int64_t minX = minimo(a.x, b.x, c.x), maxX = massimo(a.x, b.x, c.x);
    const std::int64_t minY = minimo(a.y, b.y, c.y), maxY = massimo(a.y, b.y, c.y);
    // Edge values are products of two spans of the triangle in 1/256 pixel: up to 64 pixels
    // wide and high they fit in 32 bits with room for the sums.
    return {int(std::max<std::int64_t>(parte.left(), (minX - ultimo + sub - 1) >> bitSub)),
            int(std::max<std::int64_t>(parte.top(), (minY - ultimo + sub - 1) >> bitSub)),
            int(std::min<std::int64_t>(parte.right(), (maxX - primo) >> bitSub)),
            int(std::min<std::int64_t>(parte.bottom(), (maxY - primo) >> bitSub)),
            maxX - minX <= 64 * sub && maxY - minY <= 64 * sub};
}

template <class I, class F>
void attraversaIn(Fisso a, Fisso b, Fisso c, const Scatola& box, F& visita) {
    const Lato<I> la = lato<I>(b, c, box.x0, box.y0), lb = lato<I>(c, a, box.x0, box.y0),
                  lc = lato<I>(a, b, box.x0, box.y0);
    I ra = la.iniziale, rb = lb.iniziale, rc = lc.iniziale;
    for (int y = box.y0; y <= box.y1; ++y, ra += la.passoY, rb += lb.passoY, rc += lc.passoY) {
        I ea = ra, eb = rb, ec = rc;
        for (int x = box.x0; x <= box.x1; ++x, ea += la.passoX, eb += lb.passoX, ec += lc.passoX) {
            // A sample is inside when none of the three is negative: when their OR is not.
            if (((ea + la.massimo) | (eb + lb.massimo) | (ec + lc.massimo)) < 0) continue;
            unsigned maschera = 0;
            for (std::size_t s = 0; s < 4; ++s)
                maschera |= unsigned(((ea + la.campione[s]) | (eb + lb.campione[s]) |
                                      (ec + lc.campione[s])) >= 0)
                            << s;
            if (maschera) visita(x, y, maschera);
        }
    }
}

#if defined(__SSE2__)
// The same for 32-bit edge values, the four samples of a pixel side by side.
template <class F>
void attraversaIn32(Fisso a, Fisso b, Fisso c, const Scatola& box, F& visita) {
    const Lato<std::int32_t> la = lato<std::int32_t>(b, c, box.x0, box.y0),
                             lb = lato<std::int32_t>(c, a, box.x0, box.y0),
                             lc = lato<std::int32_t>(a, b, box.x0, box.y0);
    auto campioni = [](const Lato<std::int32_t>& l) {
        return _mm_setr_epi32(l.campione[0], l.campione[1], l.campione[2], l.campione[3]);
    };
    const __m128i ca = campioni(la), cb = campioni(lb), cc = campioni(lc);
    const __m128i px = _mm_setr_epi32(la.passoX, lb.passoX, lc.passoX, 0);
    const __m128i py = _mm_setr_epi32(la.passoY, lb.passoY, lc.passoY, 0);
    __m128i riga = _mm_setr_epi32(la.iniziale, lb.iniziale, lc.iniziale, 0);
    for (int y = box.y0; y <= box.y1; ++y, riga = _mm_add_epi32(riga, py)) {
        __m128i e = riga;
        for (int x = box.x0; x <= box.x1; ++x, e = _mm_add_epi32(e, px)) {
            const __m128i fuori = _mm_or_si128(
                _mm_or_si128(_mm_add_epi32(_mm_shuffle_epi32(e, 0x00), ca),
                             _mm_add_epi32(_mm_shuffle_epi32(e, 0x55), cb)),
                _mm_add_epi32(_mm_shuffle_epi32(e, 0xaa), cc));
            const unsigned maschera = ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(fuori))) & 0xfu;
            if (maschera) visita(x, y, maschera);
        }
    }
}
#endif

#if defined(__SSE2__)
// An edge of a small triangle with its values at the four samples side by side.
struct Lato32 {
    __m128i iniziale;  // at the samples of the first pixel of the box
    std::int32_t passoX, passoY;
};

inline Lato32 lato32(Fisso a, Fisso b, int x0, int y0) {
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    const bool sopraOSinistra = dy < 0 || (dy == 0 && dx > 0);
    const std::int64_t angolo =
        dx * (std::int64_t(y0) * sub - a.y) - dy * (std::int64_t(x0) * sub - a.x) -
        (sopraOSinistra ? 0 : 1);
    // From the corner to each sample: spans of at most 64 pixels times offsets within a
    // pixel, below 2^22, so exact as floats.
    const __m128 sx = _mm_setr_ps(float(Rasterizzatore::campioni[0][0]),
                                  float(Rasterizzatore::campioni[1][0]),
                                  float(Rasterizzatore::campioni[2][0]),
                                  float(Rasterizzatore::campioni[3][0]));
    const __m128 sy = _mm_setr_ps(float(Rasterizzatore::campioni[0][1]),
                                  float(Rasterizzatore::campioni[1][1]),
                                  float(Rasterizzatore::campioni[2][1]),
                                  float(Rasterizzatore::campioni[3][1]));
    const __m128 campione = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(float(dx)), sy),
                                       _mm_mul_ps(_mm_set1_ps(float(dy)), sx));
    return {_mm_add_epi32(_mm_set1_epi32(std::int32_t(angolo)), _mm_cvttps_epi32(campione)),
            std::int32_t(-dy * sub), std::int32_t(dx * sub)};
}

// All ones in the lanes of the samples set in `maschera`.
inline __m128i mascheraCampioni(unsigned maschera) {
    const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(maschera)), bit), bit);
}
#endif

// Calls visita(x, y, maschera) for every pixel of the box with a sample inside the triangle
// (a, b, c), which must have positive area; bit s of maschera is sample s.
template <class F>
void attraversa(Fisso a, Fisso b, Fisso c, const Scatola& box, F&& visita) {
    if (box.piccola) {
#if defined(__SSE2__)
        attraversaIn32(a, b, c, box, visita);
#else
        attraversaIn<std::int32_t>(a, b, c, box, visita);
#endif
    } else {
        attraversaIn<std::int64_t>(a, b, c, box, visita);
    }
}

Fisso fisso(float x, float y) {
    // Within the guard band, so well inside 32 bits.
    return {std::int64_t(std::lrint(x * float(sub))), std::int64_t(std::lrint(y * float(sub)))};
}

std::int64_t area2(Fisso a, Fisso b, Fisso c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// A vertex in clip space with what shading needs, in view space.
// d: clip x, y, z, w; then the position; then the normal.
constexpr int attributi = 10;
struct Vertice {
    float d[attributi + 2];  // two to spare, for writing the normal four values at a time
    const float* c() const { return d; }
    const float* p() const { return d + 4; }
    const float* n() const { return d + 7; }
};

Vertice mescola(const Vertice& a, const Vertice& b, float t) {
    Vertice r;
    for (int i = 0; i < attributi; ++i) r.d[i] = a.d[i] + (b.d[i] - a.d[i]) * t;
    return r;
}

// Signed distances to the clipping planes: near, far, then the guard band left, right,
// bottom, top.
constexpr int piani = 6;
float distanza(const Vertice& v, int piano) {
    const float x = v.d[0], y = v.d[1], z = v.d[2], w = v.d[3];
    switch (piano) {
        case 0: return z + w;
        case 1: return w - z;
        case 2: return fasciaGuardia * w + x;
        case 3: return fasciaGuardia * w - x;
        case 4: return fasciaGuardia * w + y;
        default: return fasciaGuardia * w - y;
    }
}

unsigned codici(const Vertice& v) {
#if defined(__SSE2__)
    // The same distances, four and two at a time: w ± z and 8w ± x, then 8w ± y (adding a
    // negated value is subtracting it, exactly).
    const __m128 c = _mm_loadu_ps(v.d);  // x, y, z, w
    const __m128 w = _mm_shuffle_ps(c, c, 0xff);
    const __m128 a = _mm_add_ps(_mm_mul_ps(w, _mm_setr_ps(1, 1, fasciaGuardia, fasciaGuardia)),
                                _mm_mul_ps(_mm_shuffle_ps(c, c, 0x0a), _mm_setr_ps(1, -1, 1, -1)));
    const __m128 b = _mm_add_ps(_mm_mul_ps(w, _mm_set1_ps(fasciaGuardia)),
                                _mm_mul_ps(_mm_shuffle_ps(c, c, 0x55), _mm_setr_ps(1, -1, 1, -1)));
    // Not a number counts as outside every plane.
    const __m128 zero = _mm_setzero_ps();
    return unsigned(_mm_movemask_ps(_mm_cmpnge_ps(a, zero))) |
           (unsigned(_mm_movemask_ps(_mm_cmpnge_ps(b, zero))) & 3u) << 4;
#else
    unsigned k = 0;
    // Not a number counts as outside every plane.
    for (int p = 0; p < piani; ++p) k |= unsigned(!(distanza(v, p) >= 0)) << p;
    return k;
#endif
}

// The part of a triangle inside every plane, as a convex polygon (at most 3 + 6 vertices).
int ritaglia(const Vertice& a, const Vertice& b, const Vertice& c, unsigned fuori,
             std::array<Vertice, 12>& out) {
    std::array<Vertice, 12> tmp;
    std::array<Vertice, 12>* da = &out;
    std::array<Vertice, 12>* verso = &tmp;
    (*da)[0] = a;
    (*da)[1] = b;
    (*da)[2] = c;
    int n = 3;
    for (int p = 0; p < piani && n > 0; ++p) {
        if (!(fuori >> p & 1)) continue;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Vertice& u = (*da)[std::size_t(i)];
            const Vertice& v = (*da)[std::size_t((i + 1) % n)];
            const float du = distanza(u, p), dv = distanza(v, p);
            if (du >= 0) (*verso)[std::size_t(m++)] = u;
            if ((du >= 0) != (dv >= 0)) (*verso)[std::size_t(m++)] = mescola(u, v, du / (du - dv));
        }
        n = m;
        std::swap(da, verso);
    }
    if (da != &out)
        for (int i = 0; i < n; ++i) out[std::size_t(i)] = (*da)[std::size_t(i)];
    return n;
}

// Everything the shading of one frame needs, worked out once.
struct Luci {
    bool ortografica;
    float ambiente[3];
    struct Dir {
        float l[3], c[3];
        float h[3];  // the half vector, fixed when the view direction is
    };
    std::vector<Dir> direzionali;
    struct Omni {
        float p[3], c[3];
    };
    std::vector<Omni> omni;
};

inline void normalizza(float* v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0) {
        const float k = 1.0f / l;
        v[0] *= k;
        v[1] *= k;
        v[2] *= k;
    }
}

// log2 of x > 0, to about 1e-7: the exponent, and log2 of the mantissa (taken in [√½, √2))
// from the series of atanh.
inline float log2Rapido(float x) {
    std::uint32_t i = std::bit_cast<std::uint32_t>(x);
    std::int32_t e = std::int32_t(i >> 23) - 127;
    i = (i & 0x007fffffu) | 0x3f800000u;
    float m = std::bit_cast<float>(i);
    const bool alta = m > 1.41421356f;
    m = alta ? m * 0.5f : m;
    e = alta ? e + 1 : e;
    const float t = (m - 1) / (m + 1), t2 = t * t;
    const float serie = t * (2.0f + t2 * (2.0f / 3 + t2 * (2.0f / 5 + t2 * (2.0f / 7))));
    return float(e) + serie * 1.44269504f;
}

// 2^y for −126 < y ≤ 0.5, to about 1e-7: a whole power of two times a polynomial.
inline float exp2Rapido(float y) {
    const std::int32_t k = std::int32_t(y - 0.5f);  // rounds to the nearest for y ≤ 0.5
    const float f = (y - float(k)) * 0.693147181f;  // |f| ≤ ln2 / 2
    const float p =
        1 + f * (1 + f * (0.5f + f * (1.0f / 6 + f * (1.0f / 24 + f * (1.0f / 120 + f * (1.0f / 720))))));
    return p * std::bit_cast<float>(std::uint32_t(k + 127) << 23);
}

// Pixels waiting to be shaded, each with the triangle that won some of its samples, kept as
// columns so that the lighting loops run over many pixels at once.
struct Attesa {
    static constexpr int capienza = 256;
    int n = 0;
    // Each pixel as it is queued, two groups of four: position and face (1 on front faces,
    // −1 on back faces), normal and 0; turned into the columns below for shading.
    alignas(16) float righe[capienza][8];
    // Each pixel's material, by its place in `materiali`: diffuse colour and the highlight's
    // exponent, specular colour and the highlight's threshold. The first is a harmless one,
    // for the extra rows.
    std::uint32_t materiale[capienza];
    const std::array<float, 8>* materiali = nullptr;
    // The material: diffuse and specular colours, the highlight's exponent and its threshold.
    alignas(32) float dr[capienza], dg[capienza], db[capienza];
    alignas(32) float lr[capienza], lg[capienza], lb[capienza];
    alignas(32) float esponente[capienza], soglia[capienza];
    alignas(32) float px[capienza], py[capienza], pz[capienza];
    alignas(32) float nx[capienza], ny[capienza], nz[capienza];
    alignas(32) float verso[capienza];  // 1 on front faces, −1 on back faces
    alignas(32) float r[capienza], g[capienza], b[capienza];  // light on the diffuse colour
    alignas(32) float sr[capienza], sg[capienza], sb[capienza];  // on the specular colour
    // Where the colour goes: four times the pixel's number where the triangle won all four
    // samples, else the pixel's first place among the mixed pixels' colours.
    std::uint32_t base[capienza];
    std::uint8_t vinti[capienza];
};

// Blinn: diffuse·(ambient + Σ max(0, N·L)·light) + specular·Σ max(0, H·N)^e·light, in linear
// light, then sRGB; for the first `n` pixels waiting (rounded up, the extra columns being
// harmless), into their samples, or straight into `pixel` (one per pixel) where the triangle
// won all four: such a pixel's mean is its colour.
//
// A pixel's `soglia` is where the highlight's power falls below 2^-24, which no 8-bit channel
// can show: below it the power counts as none.
template <bool ortografica>
void ombreggiaCon(Attesa& a, const Luci& luci, std::uint32_t* colori, std::uint32_t* pixel) {
    for (int i = 0; i < a.n; ++i) {
        const float* r = a.righe[i];
        a.px[i] = r[0], a.py[i] = r[1], a.pz[i] = r[2], a.verso[i] = r[3];
        a.nx[i] = r[4], a.ny[i] = r[5], a.nz[i] = r[6];
        const float* m = a.materiali[a.materiale[i]].data();
        a.dr[i] = m[0], a.dg[i] = m[1], a.db[i] = m[2], a.esponente[i] = m[3];
        a.lr[i] = m[4], a.lg[i] = m[5], a.lb[i] = m[6], a.soglia[i] = m[7];
    }
    const int n = (a.n + 7) & ~7;
    for (int i = a.n; i < n; ++i) {
        // The extra columns get a harmless material.
        a.dr[i] = a.dg[i] = a.db[i] = a.lr[i] = a.lg[i] = a.lb[i] = 0;
        a.esponente[i] = 0;
        a.soglia[i] = 2;
    }
    for (int i = 0; i < n; ++i) {
        const float l2 = a.nx[i] * a.nx[i] + a.ny[i] * a.ny[i] + a.nz[i] * a.nz[i];
        const float k = l2 > 0 ? a.verso[i] / std::sqrt(l2) : 0.0f;
        a.nx[i] *= k;
        a.ny[i] *= k;
        a.nz[i] *= k;
        a.r[i] = luci.ambiente[0];
        a.g[i] = luci.ambiente[1];
        a.b[i] = luci.ambiente[2];
        a.sr[i] = a.sg[i] = a.sb[i] = 0;
    }
    // The view direction: +z everywhere for an orthographic camera, else towards the eye.
    alignas(32) float vx[ortografica ? 1 : Attesa::capienza], vy[ortografica ? 1 : Attesa::capienza],
        vz[ortografica ? 1 : Attesa::capienza];
    if constexpr (!ortografica) {
        for (int i = 0; i < n; ++i) {
            const float l2 = a.px[i] * a.px[i] + a.py[i] * a.py[i] + a.pz[i] * a.pz[i];
            const float k = l2 > 0 ? -1.0f / std::sqrt(l2) : 0.0f;
            vx[i] = a.px[i] * k, vy[i] = a.py[i] * k, vz[i] = a.pz[i] * k;
        }
    }
    // With e = 0 the power is 1 wherever H·N > −2, that is everywhere.
    // Worked out everywhere and then chosen, so that the loops vectorise; clamped so that
    // the unused values stay finite.
    const float* __restrict esponente = a.esponente;
    const float* __restrict soglia = a.soglia;
    auto lucido = [esponente, soglia](float hn, int i) {
        const float p =
            exp2Rapido(std::max(esponente[i] * log2Rapido(std::max(hn, 1e-30f)), -125.0f));
        return hn > soglia[i] ? p : 0.0f;
    };
    for (const auto& d : luci.direzionali) {
        const float lx = d.l[0], ly = d.l[1], lz = d.l[2];
        const float cr = d.c[0], cg = d.c[1], cb = d.c[2];
        // The half vector: the same everywhere for an orthographic camera.
        alignas(32) float hx[ortografica ? 1 : Attesa::capienza],
            hy[ortografica ? 1 : Attesa::capienza], hz[ortografica ? 1 : Attesa::capienza];
        if constexpr (!ortografica) {
            for (int i = 0; i < n; ++i) {
                const float x = lx + vx[i], y = ly + vy[i], z = lz + vz[i];
                const float h2 = x * x + y * y + z * z;
                const float k = h2 > 0 ? 1.0f / std::sqrt(h2) : 0.0f;
                hx[i] = x * k, hy[i] = y * k, hz[i] = z * k;
            }
        }
        for (int i = 0; i < n; ++i) {
            const float nl = std::max(a.nx[i] * lx + a.ny[i] * ly + a.nz[i] * lz, 0.0f);
            const float hn = ortografica
                                 ? a.nx[i] * d.h[0] + a.ny[i] * d.h[1] + a.nz[i] * d.h[2]
                                 : a.nx[i] * hx[i] + a.ny[i] * hy[i] + a.nz[i] * hz[i];
            const float s = lucido(hn, i);
            a.r[i] += nl * cr;
            a.g[i] += nl * cg;
            a.b[i] += nl * cb;
            a.sr[i] += s * cr;
            a.sg[i] += s * cg;
            a.sb[i] += s * cb;
        }
    }
    for (const auto& o : luci.omni) {
        for (int i = 0; i < n; ++i) {
            float lx = o.p[0] - a.px[i], ly = o.p[1] - a.py[i], lz = o.p[2] - a.pz[i];
            const float l2 = lx * lx + ly * ly + lz * lz;
            const float kl = l2 > 0 ? 1.0f / std::sqrt(l2) : 0.0f;
            lx *= kl, ly *= kl, lz *= kl;
            float hx = lx, hy = ly, hz = lz + 1;
            if constexpr (!ortografica) hx = lx + vx[i], hy = ly + vy[i], hz = lz + vz[i];
            const float h2 = hx * hx + hy * hy + hz * hz;
            const float kh = h2 > 0 ? 1.0f / std::sqrt(h2) : 0.0f;
            hx *= kh, hy *= kh, hz *= kh;
            const float nl = std::max(a.nx[i] * lx + a.ny[i] * ly + a.nz[i] * lz, 0.0f);
            const float s = lucido(a.nx[i] * hx + a.ny[i] * hy + a.nz[i] * hz, i);
            a.r[i] += nl * o.c[0], a.g[i] += nl * o.c[1], a.b[i] += nl * o.c[2];
            a.sr[i] += s * o.c[0], a.sg[i] += s * o.c[1], a.sb[i] += s * o.c[2];
        }
    }
    const auto& t = tabellaSrgb();
    // Entries of the sRGB table, for many pixels at once (clamped: NaN ends at 0).
    alignas(32) std::int32_t ir[Attesa::capienza], ig[Attesa::capienza], ib[Attesa::capienza];
    auto indice = [](float c) {
        const float k = c * float(passiSrgb - 1) + 0.5f;
        return std::int32_t(k > 0 ? (k < float(passiSrgb - 1) ? k : float(passiSrgb - 1)) : 0.0f);
    };
    for (int i = 0; i < n; ++i) {
        ir[i] = indice(a.dr[i] * a.r[i] + a.lr[i] * a.sr[i]);
        ig[i] = indice(a.dg[i] * a.g[i] + a.lg[i] * a.sg[i]);
        ib[i] = indice(a.db[i] * a.b[i] + a.lb[i] * a.sb[i]);
    }
    for (int i = 0; i < a.n; ++i) {
        const std::uint32_t colore = 0xff000000u | std::uint32_t(t[std::size_t(ir[i])]) << 16 |
                                     std::uint32_t(t[std::size_t(ig[i])]) << 8 |
                                     t[std::size_t(ib[i])];
        const unsigned v = a.vinti[i];
        if (v == 0xfu) {
            pixel[a.base[i] / 4] = colore;
            continue;
        }
        std::uint32_t* c = colori + a.base[i];
        for (std::size_t s = 0; s < 4; ++s) c[s] = (v >> s & 1) ? colore : c[s];
    }
    a.n = 0;
}

#if defined(__SSE2__)
// Four pixels at a time, with SSE2.
namespace a4 {
using V = __m128;
using VI = __m128i;
constexpr int larghezza = 4;
inline V tutti(float x) { return _mm_set1_ps(x); }
inline V radice(V x) { return _mm_sqrt_ps(x); }
inline V massimo(V a, V b) { return _mm_max_ps(a, b); }
inline V minimo(V a, V b) { return _mm_min_ps(a, b); }
inline V maggiore(V a, V b) { return _mm_cmpgt_ps(a, b); }  // all ones where a > b
inline V dove(V maschera, V a) { return _mm_and_ps(maschera, a); }
inline V altrove(V maschera, V a) { return _mm_andnot_ps(maschera, a); }
inline V oppure(V a, V b) { return _mm_or_ps(a, b); }
inline int segni(V a) { return _mm_movemask_ps(a); }
inline VI interi(V a) { return _mm_cvttps_epi32(a); }
inline V reali(VI a) { return _mm_cvtepi32_ps(a); }
inline VI comeInteri(V a) { return _mm_castps_si128(a); }
inline V comeReali(VI a) { return _mm_castsi128_ps(a); }
inline VI tuttiI(int x) { return _mm_set1_epi32(x); }
inline VI piuI(VI a, VI b) { return _mm_add_epi32(a, b); }
inline VI menoI(VI a, VI b) { return _mm_sub_epi32(a, b); }
inline VI eI(VI a, VI b) { return _mm_and_si128(a, b); }
inline VI oI(VI a, VI b) { return _mm_or_si128(a, b); }
inline VI destraI(VI a, int n) { return _mm_srli_epi32(a, n); }
inline VI sinistraI(VI a, int n) { return _mm_slli_epi32(a, n); }
inline void salva(std::int32_t* in, VI a) { _mm_store_si128(reinterpret_cast<__m128i*>(in), a); }
// Eight floats from each of four places turned into eight columns of four.
inline void colonne(const float* const* righe, V* c) {
    for (int k = 0; k < 8; k += 4) {
        for (int j = 0; j < 4; ++j) c[k + j] = _mm_loadu_ps(righe[j] + k);
        _MM_TRANSPOSE4_PS(c[k], c[k + 1], c[k + 2], c[k + 3]);
    }
}
#include "ombreggia_ortografica.inc"
}  // namespace a4
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define CIARLINO_OTTO_PIXEL 1
// Eight pixels at a time, with AVX2 (and no FMA, which would round differently), for
// processors that have it: everything up to pop_options is compiled for AVX2 only.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace a8 {
using V = __m256;
using VI = __m256i;
constexpr int larghezza = 8;
inline V tutti(float x) { return _mm256_set1_ps(x); }
inline V radice(V x) { return _mm256_sqrt_ps(x); }
inline V massimo(V a, V b) { return _mm256_max_ps(a, b); }
inline V minimo(V a, V b) { return _mm256_min_ps(a, b); }
inline V maggiore(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
inline V dove(V maschera, V a) { return _mm256_and_ps(maschera, a); }
inline V altrove(V maschera, V a) { return _mm256_andnot_ps(maschera, a); }
inline V oppure(V a, V b) { return _mm256_or_ps(a, b); }
inline int segni(V a) { return _mm256_movemask_ps(a); }
inline VI interi(V a) { return _mm256_cvttps_epi32(a); }
inline V reali(VI a) { return _mm256_cvtepi32_ps(a); }
inline VI comeInteri(V a) { return _mm256_castps_si256(a); }
inline V comeReali(VI a) { return _mm256_castsi256_ps(a); }
inline VI tuttiI(int x) { return _mm256_set1_epi32(x); }
inline VI piuI(VI a, VI b) { return _mm256_add_epi32(a, b); }
inline VI menoI(VI a, VI b) { return _mm256_sub_epi32(a, b); }
inline VI eI(VI a, VI b) { return _mm256_and_si256(a, b); }
inline VI oI(VI a, VI b) { return _mm256_or_si256(a, b); }
inline VI destraI(VI a, int n) { return _mm256_srli_epi32(a, n); }
inline VI sinistraI(VI a, int n) { return _mm256_slli_epi32(a, n); }
inline void salva(std::int32_t* in, VI a) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(in), a);
}
// Eight floats from each of eight places turned into eight columns of eight.
inline void colonne(const float* const* righe, V* c) {
    V t[8], u[8];
    for (int j = 0; j < 8; ++j) c[j] = _mm256_loadu_ps(righe[j]);
    for (int j = 0; j < 8; j += 2) {
        t[j] = _mm256_unpacklo_ps(c[j], c[j + 1]);
        t[j + 1] = _mm256_unpackhi_ps(c[j], c[j + 1]);
    }
    for (int j = 0; j < 8; j += 4) {
        u[j] = _mm256_shuffle_ps(t[j], t[j + 2], 0x44);
        u[j + 1] = _mm256_shuffle_ps(t[j], t[j + 2], 0xee);
        u[j + 2] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0x44);
        u[j + 3] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0xee);
    }
    for (int j = 0; j < 4; ++j) {
        c[j] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x20);
        c[j + 4] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x31);
    }
}
#include "ombreggia_ortografica.inc"
}  // namespace a8
#pragma GCC pop_options

bool puoOttoPixel() {
    static const bool si = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx2"));
    }();
    return si;
}
#endif
std::atomic<bool> ottoVoluti{true};

void ombreggia(Attesa& a, const Luci& luci, std::uint32_t* colori, std::uint32_t* pixel) {
#if defined(CIARLINO_OTTO_PIXEL)
    if (luci.ortografica && ottoVoluti.load(std::memory_order_relaxed) && puoOttoPixel())
        return a8::ombreggiaOrtografica(a, luci, colori, pixel);
#endif
#if defined(__SSE2__)
    if (luci.ortografica) return a4::ombreggiaOrtografica(a, luci, colori, pixel);
#else
    if (luci.ortografica) return ombreggiaCon<true>(a, luci, colori, pixel);
#endif
    ombreggiaCon<false>(a, luci, colori, pixel);
}

// The mean of four premultiplied pixels, channel by channel, rounded.
inline std::uint32_t mediaSrgb(const std::uint32_t* c) {
    if (c[0] == c[1] && c[0] == c[2] && c[0] == c[3]) return c[0];
    std::uint32_t r = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const std::uint32_t s = ((c[0] >> sh) & 0xff) + ((c[1] >> sh) & 0xff) +
                                ((c[2] >> sh) & 0xff) + ((c[3] >> sh) & 0xff);
        r |= ((s + 2) >> 2) << sh;
    }
    return r;
}

// The mean of four premultiplied sRGB pixels taken in linear light.
inline std::uint32_t mediaLineare(const std::uint32_t* c) {
    if (c[0] == c[1] && c[0] == c[2] && c[0] == c[3]) return c[0];
    const auto& lin = tabellaLineare();
    float somma[3] = {0, 0, 0};
    float alfa = 0;
    for (int s = 0; s < 4; ++s) {
        const float a = float(c[s] >> 24) / 255.0f;
        if (a <= 0) continue;
        alfa += a;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t byte = (c[s] >> (16 - 8 * k)) & 0xff;
            somma[k] += (c[s] >> 24) == 255
                            ? lin[byte]
                            : linearDaSrgb(std::min(1.0f, float(byte) / 255.0f / a)) * a;
        }
    }
    if (alfa <= 0) return 0;
    const auto& t = tabellaSrgb();
    const float a = alfa / 4;
    std::uint32_t r = std::uint32_t(std::lround(a * 255)) << 24;
    for (int k = 0; k < 3; ++k) {
        const float diritto = float(canale(t, somma[k] / alfa)) / 255.0f;
        r |= std::uint32_t(std::lround(diritto * a * 255)) << (16 - 8 * k);
    }
    return r;
}

}  // namespace

// What shading needs of a triangle that reached a sample.
struct Rasterizzatore::Triangolo {
    Triangolo() {}  // left unset: registra fills every field
    float X0, Y0;              // vertex 0 on screen
    float g1x, g1y, g2x, g2y;  // the barycentric weights of vertices 1 and 2 over the screen
    std::array<float, 3> iw;   // 1 / w at the vertices
    bool prospettiva;          // whether the weights need correcting for perspective
    // Position and face (1 on front faces, −1 on back faces), normal and 0: at vertex 0, then
    // the differences to vertices 1 and 2.
    alignas(16) std::array<float, 8> a0, a1, a2;
    // Its material's place among the frame's (see Attesa::materiali).
    std::uint32_t materiale;
};

void Rasterizzatore::impostaOttoPixel(bool si) { ottoVoluti.store(si); }

bool Rasterizzatore::ottoPixel() {
#if defined(CIARLINO_OTTO_PIXEL)
    return ottoVoluti.load() && puoOttoPixel();
#else
    return false;
#endif
}

Rasterizzatore::Rasterizzatore() = default;
Rasterizzatore::~Rasterizzatore() = default;

void Rasterizzatore::prepara(QSize pixel, std::uint32_t sfondo) {
    const std::size_t n = std::size_t(pixel.width()) * std::size_t(pixel.height()) * 4;
    if (pixel != dimensione_ || sfondo != sfondo_) {
        dimensione_ = pixel;
        sfondo_ = sfondo;
        colori_.assign(n, sfondo);
        campioni_.assign(n / 4, Campioni{});
        // Four more than the pixels, so that a row's last pixels can be read four at a time.
        lontani_.assign(n / 4 + 4, 1.0f);
    } else if (!sporco_.isEmpty()) {
        // Only what the last frame wrote needs clearing: colours only in the mixed pixels.
        for (int y = sporco_.top(); y <= sporco_.bottom(); ++y) {
            const std::size_t da = (std::size_t(y) * std::size_t(pixel.width()) +
                                    std::size_t(sporco_.left())) * 4;
            const std::size_t quanti = std::size_t(sporco_.width()) * 4;
            std::fill_n(campioni_.begin() + std::ptrdiff_t(da / 4), quanti / 4, Campioni{});
            std::fill_n(lontani_.begin() + std::ptrdiff_t(da / 4), quanti / 4, 1.0f);
        }
    }
    sporco_ = QRect();
    misti_.clear();
}

QImage Rasterizzatore::disegna(const Scena& scena, const Nodo& camera, QSize pixel,
                               double rapporto, const QRect& parte) {
    ListaDisegno lista = componiLista(scena, camera, pixel, rapporto);
    lista.parte = parte;
    return disegna(lista, rapporto);
}

QImage Rasterizzatore::disegna(const ListaDisegno& lista, double rapporto) {
    triangoli_ = 0;
    if (lista.pixel.isEmpty()) return {};
    const int w = lista.pixel.width(), h = lista.pixel.height();
    prepara(lista.pixel, qPremultiply(lista.sfondo.rgba()));
    // Triangles are drawn only into the part asked for; the rest stays background.
    const QRect tutta(QPoint(0, 0), lista.pixel);
    const QRect richiesta = lista.parte.isNull() ? tutta : lista.parte & tutta;

    Luci luci;
    luci.ortografica = lista.ortografica;
    for (int k = 0; k < 3; ++k) luci.ambiente[k] = lista.ambiente[k];
    for (const auto& d : lista.direzionali) {
        Luci::Dir l{};
        for (int k = 0; k < 3; ++k) l.l[k] = d.verso[k], l.c[k] = d.colore[k];
        l.h[0] = l.l[0], l.h[1] = l.l[1], l.h[2] = l.l[2] + 1;
        normalizza(l.h);
        luci.direzionali.push_back(l);
    }
    for (const auto& o : lista.omni) {
        Luci::Omni l{};
        for (int k = 0; k < 3; ++k) l.p[k] = o.posizione[k], l.c[k] = o.colore[k];
        luci.omni.push_back(l);
    }

    int sx0 = w, sy0 = h, sx1 = -1, sy1 = -1;  // the pixels written
    const float fw = float(w), fh = float(h);
    std::vector<Vertice> vertici;
    // Where each vertex falls on screen, for the triangles that need no clipping.
    struct Schermo {
        Fisso f;
        float z, iw;
        unsigned codice;  // the clipping planes it is outside of
        bool valido;      // false for a vertex that falls nowhere (w = 0, not a number)
    };
    std::vector<Schermo> schermo;
    auto proietta = [&](const Vertice& v) {
        Schermo q;
        q.iw = 1.0f / v.d[3];
        const float x = (v.d[0] * q.iw * 0.5f + 0.5f) * fw, y = (0.5f - v.d[1] * q.iw * 0.5f) * fh;
        q.z = v.d[2] * q.iw * 0.5f + 0.5f;
        constexpr float lontano = 1 << 20;  // far beyond the guard band
        q.valido = std::abs(x) < lontano && std::abs(y) < lontano && std::isfinite(q.z);
        q.f = q.valido ? fisso(x, y) : Fisso{0, 0};
        q.codice = 0;
        return q;
    };
    // Left unset but for its count: every row is written before it is read.
    auto attesa = std::make_unique_for_overwrite<Attesa>();
    // The materials of the frame's parts, as shading takes them; first a harmless one.
    std::vector<std::array<float, 8>> materiali{{0, 0, 0, 0, 0, 0, 0, 2}};
    triangoliVisti_.clear();

    // Whether a triangle can win no sample in its box: when its nearest corner (`zMinimo`) is
    // no nearer than the farthest sample of every pixel there. Its depth at a sample inside
    // it lies between its corners' but for rounding, allowed for with a margin of several
    // steps of 2^-24 of the largest terms the depth is summed from across the box (`erroreX`
    // and `erroreY` per pixel).
    auto nascosto = [&](const Scatola& box, float zMinimo, float erroreX, float erroreY) {
        const float margine = 4e-7f * (2 + erroreX * float(box.x1 - box.x0 + 2) +
                                       erroreY * float(box.y1 - box.y0 + 2));
        const float vicino = zMinimo - margine;
        const float* riga = &lontani_[std::size_t(box.y0) * std::size_t(w)];
#if defined(__SSE2__)
        // Four pixels at a time: those past the box's right side only make the test stricter.
        const __m128 v = _mm_set1_ps(vicino);
        for (int y = box.y0; y <= box.y1; ++y, riga += w)
            for (int x = box.x0; x <= box.x1; x += 4)
                if (_mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(riga + x), v))) return false;
#else
        for (int y = box.y0; y <= box.y1; ++y, riga += w)
            for (int x = box.x0; x <= box.x1; ++x)
                if (riga[x] > vicino) return false;
#endif
        return true;
    };

    for (const VoceDisegno& voce : lista.voci) {
        const DatiMesh& mesh = *voce.mesh;
        const QMatrix4x4 clip = lista.proiezione * voce.modelloVista;
        const float* mc = clip.constData();               // column-major
        const float* mv = voce.modelloVista.constData();  // column-major
        const float* mn = voce.normali.data();            // row-major
        vertici.resize(mesh.posizioni.size());
#if defined(__SSE2__)
        // The matrices' columns; the normals' matrix is row-major.
        __m128 cc[4], cv[4], cn[3];
        for (int k = 0; k < 4; ++k) cc[k] = _mm_loadu_ps(mc + 4 * k), cv[k] = _mm_loadu_ps(mv + 4 * k);
        for (int k = 0; k < 3; ++k) cn[k] = _mm_setr_ps(mn[k], mn[3 + k], mn[6 + k], 0.0f);
#endif
        schermo.resize(mesh.posizioni.size());
        for (std::size_t i = 0; i < mesh.posizioni.size(); ++i) {
            const QVector3D& q = mesh.posizioni[i];
            const QVector3D nn = i < mesh.normali.size() ? mesh.normali[i] : QVector3D(0, 1, 0);
            Vertice& v = vertici[i];
#if defined(__SSE2__)
            // The same sums in the same order, four rows at a time; the position's fourth
            // value is overwritten by the normal's first.
            const __m128 x = _mm_set1_ps(q.x()), y = _mm_set1_ps(q.y()), z = _mm_set1_ps(q.z());
            _mm_storeu_ps(v.d, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(cc[0], x), _mm_mul_ps(cc[1], y)),
                                                     _mm_mul_ps(cc[2], z)),
                                          cc[3]));
            _mm_storeu_ps(v.d + 4, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(cv[0], x), _mm_mul_ps(cv[1], y)),
                                                         _mm_mul_ps(cv[2], z)),
                                              cv[3]));
            _mm_storeu_ps(v.d + 7, _mm_add_ps(_mm_add_ps(_mm_mul_ps(cn[0], _mm_set1_ps(nn.x())),
                                                         _mm_mul_ps(cn[1], _mm_set1_ps(nn.y()))),
                                              _mm_mul_ps(cn[2], _mm_set1_ps(nn.z()))));
#else
            for (int r = 0; r < 4; ++r)
                v.d[r] = mc[r] * q.x() + mc[4 + r] * q.y() + mc[8 + r] * q.z() + mc[12 + r];
            for (int r = 0; r < 3; ++r) {
                v.d[4 + r] = mv[r] * q.x() + mv[4 + r] * q.y() + mv[8 + r] * q.z() + mv[12 + r];
                v.d[7 + r] = mn[r * 3] * nn.x() + mn[r * 3 + 1] * nn.y() + mn[r * 3 + 2] * nn.z();
            }
#endif
            const unsigned k = codici(v);
            if (k == 0) schermo[i] = proietta(v);
            schermo[i].codice = k;
        }

        for (std::size_t parte = 0; parte < mesh.parti.size(); ++parte) {
            // The list's own, or one for all.
            static const MaterialeLineare senza{};
            const MaterialeLineare& materiale =
                parte < voce.materiali.size() ? voce.materiali[parte] : senza;
            const auto& indici = mesh.parti[parte].indici;
            const float soglia =
                materiale.esponente > 0 ? std::exp2(-24.0f / materiale.esponente) : -2.0f;
            materiali.push_back({materiale.diffuso.x(), materiale.diffuso.y(),
                                 materiale.diffuso.z(), materiale.esponente,
                                 materiale.speculare.x(), materiale.speculare.y(),
                                 materiale.speculare.z(), soglia});
            const std::uint32_t materiale32 = std::uint32_t(materiali.size() - 1);

            // One triangle on screen, on to the samples it wins.
            // `area`: area2 of the three, 0 when they do not all fall somewhere.
            auto triangolo = [&](const Schermo& q0, const Schermo& s1, const Schermo& s2,
                                 const Vertice* v0, const Vertice* v1, const Vertice* v2,
                                 std::int64_t area) {
                if (area == 0) return;
                // With y down, a negative area turns counter-clockwise with y up.
                const bool davanti = (area < 0) == voce.davantiAntiorario;
                if (voce.soloDavanti && !davanti) return;
                const Schermo* p1 = &s1;
                const Schermo* p2 = &s2;
                if (area < 0) {
                    std::swap(p1, p2);
                    std::swap(v1, v2);
                    area = -area;
                }
                const Schermo& q1 = *p1;
                const Schermo& q2 = *p2;
                const Scatola box = scatolaDi(q0.f, q1.f, q2.f, richiesta);
                if (box.x0 > box.x1 || box.y0 > box.y1) return;
                ++triangoli_;
                // Depth as a plane over the screen, from the barycentric weights of vertices 1
                // and 2.
                const float X0 = float(q0.f.x) / sub, Y0 = float(q0.f.y) / sub;
                const float X1 = float(q1.f.x) / sub, Y1 = float(q1.f.y) / sub;
                const float X2 = float(q2.f.x) / sub, Y2 = float(q2.f.y) / sub;
                const float inv = float(double(sub) * sub / double(area));
                const float g1x = -(Y0 - Y2) * inv, g1y = (X0 - X2) * inv;
                const float g2x = -(Y1 - Y0) * inv, g2y = (X1 - X0) * inv;
                const float dzx = g1x * (q1.z - q0.z) + g2x * (q2.z - q0.z);
                const float dzy = g1y * (q1.z - q0.z) + g2y * (q2.z - q0.z);
                alignas(16) std::array<float, 4> dz;
                for (std::size_t s = 0; s < 4; ++s)
                    dz[s] = (dzx * float(campioni[s][0]) + dzy * float(campioni[s][1])) / sub;
                // How far the rounding of the gradient's terms can carry the depth per pixel.
                const float erroreX = std::abs(g1x * (q1.z - q0.z)) + std::abs(g2x * (q2.z - q0.z));
                const float erroreY = std::abs(g1y * (q1.z - q0.z)) + std::abs(g2y * (q2.z - q0.z));
                if (nascosto(box, std::min(q0.z, std::min(q1.z, q2.z)), erroreX, erroreY)) return;

                // What shading needs, kept once the triangle wins its first sample: most
                // small ones never do.
                std::uint32_t numero = 0;  // in triangoliVisti_, from 1
                auto registra = [&] {
                    // Only a triangle that wins a sample changes anything, in its box.
                    sx0 = std::min(sx0, box.x0);
                    sy0 = std::min(sy0, box.y0);
                    sx1 = std::max(sx1, box.x1);
                    sy1 = std::max(sy1, box.y1);
                    Triangolo& t = triangoliVisti_.emplace_back();
                    t.X0 = X0, t.Y0 = Y0;
                    t.g1x = g1x, t.g1y = g1y, t.g2x = g2x, t.g2y = g2y;
                    t.iw = {q0.iw, q1.iw, q2.iw};
                    t.prospettiva = !(q0.iw == q1.iw && q1.iw == q2.iw);
                    for (std::size_t k = 0; k < 3; ++k) {
                        t.a0[k] = v0->d[4 + k];
                        t.a1[k] = v1->d[4 + k] - t.a0[k];
                        t.a2[k] = v2->d[4 + k] - t.a0[k];
                        t.a0[4 + k] = v0->d[7 + k];
                        t.a1[4 + k] = v1->d[7 + k] - t.a0[4 + k];
                        t.a2[4 + k] = v2->d[7 + k] - t.a0[4 + k];
                    }
                    t.a0[3] = davanti ? 1.0f : -1.0f;
                    t.a1[3] = t.a2[3] = t.a0[7] = t.a1[7] = t.a2[7] = 0;
                    t.materiale = materiale32;
                    numero = std::uint32_t(triangoliVisti_.size());
                };

                // Only depth and the winning triangle here; the colours once every triangle
                // is drawn, for the samples that kept theirs.
#if defined(__SSE2__)
                const __m128 dz4 = _mm_load_ps(dz.data());
                // `fuori`: all ones in the lanes of the samples outside the triangle.
                // Inline: it runs for every pixel a sample of the triangle falls in.
                // The depth at a pixel's corner, q0.z + dzx·(x − X0) + dzy·(y − Y0), summed in
                // that order with the last term `zRiga` worked out once a row.
                const float z0 = q0.z;
                auto zAngolo = [z0, dzx, X0](int x, float zRiga) __attribute__((always_inline)) {
                    return z0 + dzx * (float(x) - X0) + zRiga;
                };
                // The number the triangle gets if it wins a sample, kept (registra) only then.
                const auto prossimo = std::uint32_t(triangoliVisti_.size() + 1);
                __m128 vinto = _mm_setzero_ps();
                // The pixel `dove` (row by row), its corner's depth `zAngolo`.
                auto prova = [&](std::size_t dove, float zAngolo, __m128i fuori) __attribute__((always_inline)) {
                    Campioni& campione = campioni_[dove];
                    float* zb = campione.profondita;
                    const __m128 z = _mm_add_ps(_mm_set1_ps(zAngolo), dz4);
                    const __m128 prima = _mm_load_ps(zb);
                    const __m128 vince = _mm_andnot_ps(_mm_castsi128_ps(fuori), _mm_cmplt_ps(z, prima));
                    // Written back whether or not a sample was won: the stores cost less than
                    // a branch that the tiny triangles' edges make unforeseeable.
                    vinto = _mm_or_ps(vinto, vince);
                    const __m128 dopo = _mm_or_ps(_mm_and_ps(vince, z), _mm_andnot_ps(vince, prima));
                    _mm_store_ps(zb, dopo);
                    const __m128 m = _mm_max_ps(dopo, _mm_shuffle_ps(dopo, dopo, 0x4e));
                    _mm_store_ss(&lontani_[dove], _mm_max_ps(m, _mm_shuffle_ps(m, m, 0xb1)));
                    std::uint32_t* vb = campione.vincitori;
                    const __m128i vi = _mm_castps_si128(vince);
                    const __m128i vecchi = _mm_load_si128(reinterpret_cast<const __m128i*>(vb));
                    _mm_store_si128(reinterpret_cast<__m128i*>(vb),
                                     _mm_or_si128(_mm_and_si128(vi, _mm_set1_epi32(int(prossimo))),
                                                  _mm_andnot_si128(vi, vecchi)));
                };
                if (box.piccola) {
                    // Each edge's value at the four samples side by side, stepped pixel by
                    // pixel: a sample is outside when one of them is negative.
                    const Lato32 la = lato32(q1.f, q2.f, box.x0, box.y0),
                                 lb = lato32(q2.f, q0.f, box.x0, box.y0),
                                 lc = lato32(q0.f, q1.f, box.x0, box.y0);
                    __m128i ra = la.iniziale, rb = lb.iniziale, rc = lc.iniziale;
                    const __m128i pxa = _mm_set1_epi32(la.passoX), pxb = _mm_set1_epi32(lb.passoX),
                                  pxc = _mm_set1_epi32(lc.passoX);
                    const __m128i pya = _mm_set1_epi32(la.passoY), pyb = _mm_set1_epi32(lb.passoY),
                                  pyc = _mm_set1_epi32(lc.passoY);
                    // In a wide box, each row is first narrowed to the pixels that can have a
                    // sample inside every edge: an edge rules a pixel out when its largest value
                    // there, over the four samples, is negative. Worked out in floats with a
                    // pixel to spare, so that no pixel with a sample inside is ever skipped.
                    const int larghezza = box.x1 - box.x0 + 1;
                    const bool stringi = larghezza >= 4;
                    struct Limite {
                        std::int32_t massimo, passoX, passoY;
                        float inverso;
                    };
                    std::array<Limite, 3> limiti{};
                    if (stringi) {
                        auto limite = [](const Lato32& l) {
                            alignas(16) std::int32_t v[4];
                            _mm_store_si128(reinterpret_cast<__m128i*>(v), l.iniziale);
                            return Limite{std::max(std::max(v[0], v[1]), std::max(v[2], v[3])),
                                          l.passoX, l.passoY,
                                          l.passoX ? 1.0f / float(l.passoX) : 0.0f};
                        };
                        limiti = {limite(la), limite(lb), limite(lc)};
                    }
                    for (int y = box.y0; y <= box.y1; ++y) {
                        __m128i ea = ra, eb = rb, ec = rc;
                        const std::size_t riga = std::size_t(y) * std::size_t(w);
                        const float zRiga = dzy * (float(y) - Y0);
                        int da = 0, a = larghezza - 1;  // from the box's left side
                        if (stringi) {
                            for (Limite& l : limiti) {
                                if (l.passoX > 0) {
                                    if (l.massimo < 0)
                                        da = std::max(da, int(std::min(float(-l.massimo) * l.inverso,
                                                                       float(larghezza + 1))) - 1);
                                } else if (l.massimo < 0) {
                                    a = -1;
                                } else if (l.passoX < 0) {
                                    a = std::min(a, int(std::min(float(l.massimo) * -l.inverso,
                                                                 float(larghezza))) + 1);
                                }
                                l.massimo += l.passoY;
                            }
                            ea = _mm_add_epi32(ea, _mm_set1_epi32(da * la.passoX));
                            eb = _mm_add_epi32(eb, _mm_set1_epi32(da * lb.passoX));
                            ec = _mm_add_epi32(ec, _mm_set1_epi32(da * lc.passoX));
                        }
                        for (int x = box.x0 + da; x <= box.x0 + a; ++x) {
                            const __m128i fuori = _mm_srai_epi32(
                                _mm_or_si128(_mm_or_si128(ea, eb), ec), 31);
                            prova(riga + std::size_t(x), zAngolo(x, zRiga), fuori);
                            ea = _mm_add_epi32(ea, pxa);
                            eb = _mm_add_epi32(eb, pxb);
                            ec = _mm_add_epi32(ec, pxc);
                        }
                        ra = _mm_add_epi32(ra, pya);
                        rb = _mm_add_epi32(rb, pyb);
                        rc = _mm_add_epi32(rc, pyc);
                    }
                } else {
                    attraversa(q0.f, q1.f, q2.f, box, [&](int x, int y, unsigned maschera) {
                        prova(std::size_t(y) * std::size_t(w) + std::size_t(x),
                              zAngolo(x, dzy * (float(y) - Y0)),
                              _mm_cmpeq_epi32(mascheraCampioni(maschera), _mm_setzero_si128()));
                    });
                }
                if (_mm_movemask_ps(vinto)) registra();
#else
                attraversa(q0.f, q1.f, q2.f, box, [&](int x, int y, unsigned maschera) {
                    const std::size_t base = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
                    float* zb = campioni_[base / 4].profondita;
                    std::uint32_t* vb = campioni_[base / 4].vincitori;
                    const float zAngolo = q0.z + dzx * (float(x) - X0) + dzy * (float(y) - Y0);
                    for (std::size_t s = 0; s < 4; ++s) {
                        const float z = zAngolo + dz[s];
                        if ((maschera >> s & 1) && z < zb[s]) {
                            if (!numero) registra();
                            zb[s] = z;
                            vb[s] = numero;
                        }
                    }
                    lontani_[base / 4] = std::max(std::max(zb[0], zb[1]), std::max(zb[2], zb[3]));
                });
#endif
            };

            for (std::size_t i = 0; i + 2 < indici.size(); i += 3) {
                const std::uint32_t i0 = indici[i], i1 = indici[i + 1], i2 = indici[i + 2];
                if (std::max(i0, std::max(i1, i2)) >= vertici.size()) continue;
                const unsigned ka = schermo[i0].codice, kb = schermo[i1].codice,
                               kc = schermo[i2].codice;
                if (ka & kb & kc) continue;  // wholly outside one plane
                const unsigned fuori = ka | kb | kc;
                if (!fuori) {
                    // Faces turned away, as triangolo would find them, skipped before the call.
                    const std::int64_t area = area2(schermo[i0].f, schermo[i1].f, schermo[i2].f);
                    if (voce.soloDavanti && (area == 0 || (area < 0) != voce.davantiAntiorario))
                        continue;
                    if (!schermo[i0].valido || !schermo[i1].valido || !schermo[i2].valido) continue;
                    triangolo(schermo[i0], schermo[i1], schermo[i2], &vertici[i0], &vertici[i1],
                              &vertici[i2], area);
                    continue;
                }
                std::array<Vertice, 12> poligono;
                const int n = ritaglia(vertici[i0], vertici[i1], vertici[i2], fuori, poligono);
                for (int k = 1; k + 1 < n; ++k) {
                    const Vertice &a = poligono[0], &b = poligono[std::size_t(k)],
                                  &c = poligono[std::size_t(k + 1)];
                    const Schermo pa = proietta(a), pb = proietta(b), pc = proietta(c);
                    triangolo(pa, pb, pc, &a, &b, &c,
                              pa.valido && pb.valido && pc.valido ? area2(pa.f, pb.f, pc.f) : 0);
                }
            }
        }
    }
    if (sx1 >= sx0 && sy1 >= sy0) sporco_ = QRect(QPoint(sx0, sy0), QPoint(sx1, sy1));

    // Pixels whose four samples one triangle won are shaded straight into the image, the
    // others resolved from their samples at the end; those no triangle reached are written
    // background on the way. Outside the written rectangle the image is background already.
    Tela* scelta = tela(lista.pixel, sporco_);
    if (!scelta) return {};
    QImage& immagine = scelta->immagine;
    // 32-bit pixels: rows follow one another with no padding.
    auto* uscita = reinterpret_cast<std::uint32_t*>(immagine.bits());

    // Each pixel shaded once for every triangle that kept one of its samples, at the pixel's
    // centre, as multisampling does; into the samples that triangle won.
    Attesa& at = *attesa;
    at.materiali = materiali.data();
    auto inAttesa = [&](std::size_t base, std::uint32_t numero, unsigned vinti, int x, int y) {
        const Triangolo& t = triangoliVisti_[numero - 1];
        const float cx = float(x) + 0.5f - t.X0, cy = float(y) + 0.5f - t.Y0;
        float l1 = t.g1x * cx + t.g1y * cy, l2 = t.g2x * cx + t.g2y * cy;
        if (t.prospettiva) {
            const float b0 = (1 - l1 - l2) * t.iw[0], b1 = l1 * t.iw[1], b2 = l2 * t.iw[2];
            const float k = 1.0f / (b0 + b1 + b2);
            l1 = b1 * k;
            l2 = b2 * k;
        }
        const int i = at.n++;
        float* riga = at.righe[i];
#if defined(__SSE2__)
        const __m128 k1 = _mm_set1_ps(l1), k2 = _mm_set1_ps(l2);
        for (std::size_t k = 0; k < 8; k += 4)
            _mm_store_ps(riga + k,
                         _mm_add_ps(_mm_add_ps(_mm_load_ps(&t.a0[k]), _mm_mul_ps(k1, _mm_load_ps(&t.a1[k]))),
                                    _mm_mul_ps(k2, _mm_load_ps(&t.a2[k]))));
#else
        for (std::size_t k = 0; k < 8; ++k) riga[k] = t.a0[k] + l1 * t.a1[k] + l2 * t.a2[k];
#endif
        at.base[i] = std::uint32_t(base);
        at.vinti[i] = std::uint8_t(vinti);
        at.materiale[i] = t.materiale;
        if (at.n == Attesa::capienza) ombreggia(at, luci, colori_.data(), uscita);
    };
    if (!sporco_.isEmpty()) {
        for (int y = sporco_.top(); y <= sporco_.bottom(); ++y) {
            for (int x = sporco_.left(); x <= sporco_.right(); ++x) {
                const std::size_t base = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
                const std::uint32_t* v = campioni_[base / 4].vincitori;
#if defined(__SSE2__)
                const __m128i q = _mm_load_si128(reinterpret_cast<const __m128i*>(v));
                const int uguali = _mm_movemask_epi8(_mm_cmpeq_epi32(q, _mm_shuffle_epi32(q, 0)));
                if (uguali == 0xffff) {
#else
                if (v[0] == v[1] && v[0] == v[2] && v[0] == v[3]) {
#endif
                    if (v[0]) inAttesa(base, v[0], 0xfu, x, y);
                    else uscita[base / 4] = sfondo_;
                    continue;
                }
                // Its samples' colours go to the next free place, background until shaded.
                const std::size_t posto = misti_.size() * 4;
                misti_.push_back(std::uint32_t(base));
                std::fill_n(colori_.begin() + std::ptrdiff_t(posto), 4, sfondo_);
#if defined(__SSE2__)
                // For each sample, the samples its triangle won; then the samples whose
                // triangle is met there first, with no branch per sample.
                auto stessi = [&q](__m128i di) {
                    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(q, di))));
                };
                const unsigned vinti[4] = {stessi(_mm_shuffle_epi32(q, 0x00)),
                                           stessi(_mm_shuffle_epi32(q, 0x55)),
                                           stessi(_mm_shuffle_epi32(q, 0xaa)),
                                           stessi(_mm_shuffle_epi32(q, 0xff))};
                const unsigned giaVisti = (vinti[0] & 0xeu) | (vinti[1] & 0xcu) | (vinti[2] & 0x8u);
                unsigned primi = ~(giaVisti | stessi(_mm_setzero_si128())) & 0xfu;
                while (primi) {
                    const int s = std::countr_zero(primi);
                    primi &= primi - 1;
                    inAttesa(posto, v[s], vinti[s], x, y);
                }
#else
                for (unsigned s = 0; s < 4; ++s) {
                    if (!v[s]) continue;
                    unsigned vinti = 0;
                    for (unsigned k = 0; k < 4; ++k) vinti |= unsigned(v[k] == v[s]) << k;
                    if (vinti & ((1u << s) - 1)) continue;  // met at an earlier sample
                    inAttesa(posto, v[s], vinti, x, y);
                }
#endif
            }
            // The row's samples cleared for the next frame while they are still in cache.
            const std::size_t da = std::size_t(y) * std::size_t(w) + std::size_t(sporco_.left());
            std::fill_n(campioni_.begin() + std::ptrdiff_t(da), sporco_.width(), Campioni{});
            std::fill_n(lontani_.begin() + std::ptrdiff_t(da), sporco_.width(), 1.0f);
        }
        sporco_ = QRect();
        if (at.n) ombreggia(at, luci, colori_.data(), uscita);
    }

    for (std::size_t k = 0; k < misti_.size(); ++k) {
        const std::uint32_t* c = &colori_[k * 4];
        uscita[misti_[k] / 4] = risoluzione_ == Risoluzione::srgb ? mediaSrgb(c) : mediaLineare(c);
    }
    immagine.setDevicePixelRatio(rapporto);
    return immagine;
}

Rasterizzatore::Tela* Rasterizzatore::tela(QSize pixel, const QRect& resta) {
    const std::size_t w = std::size_t(pixel.width());
    Tela* scelta = nullptr;
    for (Tela& t : tele_)
        if (t.immagine.size() == pixel && t.immagine.isDetached()) {
            scelta = &t;
            break;
        }
    if (scelta) {
        auto* p = reinterpret_cast<std::uint32_t*>(scelta->immagine.bits());
        const QRect& prima = scelta->disegnato;
        if (scelta->sfondo != sfondo_) {
            std::fill_n(p, w * std::size_t(pixel.height()), sfondo_);
        } else if (!prima.isEmpty()) {
            // What the image showed before, outside what is drawn over now.
            auto pulisci = [&](int y, int x0, int x1) {
                if (x1 >= x0) std::fill_n(p + std::size_t(y) * w + std::size_t(x0), x1 - x0 + 1, sfondo_);
            };
            for (int y = prima.top(); y <= prima.bottom(); ++y) {
                if (resta.isEmpty() || y < resta.top() || y > resta.bottom()) {
                    pulisci(y, prima.left(), prima.right());
                } else {
                    pulisci(y, prima.left(), std::min(prima.right(), resta.left() - 1));
                    pulisci(y, std::max(prima.left(), resta.right() + 1), prima.right());
                }
            }
        }
    } else {
        // A new one in place of one nobody else holds, else of each in turn (their holders
        // keep theirs).
        for (Tela& t : tele_)
            if (t.immagine.isNull() || t.immagine.isDetached()) {
                scelta = &t;
                break;
            }
        if (!scelta) {
            scelta = &tele_[prossima_];
            prossima_ = (prossima_ + 1) % tele_.size();
        }
        scelta->immagine = QImage(pixel, QImage::Format_ARGB32_Premultiplied);
        scelta->disegnato = QRect();
        if (scelta->immagine.isNull()) return nullptr;
        std::fill_n(reinterpret_cast<std::uint32_t*>(scelta->immagine.bits()),
                    w * std::size_t(pixel.height()), sfondo_);
    }
    scelta->sfondo = sfondo_;
    scelta->disegnato = resta;
    return scelta;
}

std::vector<std::uint8_t> Rasterizzatore::copertura(QPointF a, QPointF b, QPointF c,
                                                    QSize pixel) {
    std::vector<std::uint8_t> maschere(std::size_t(std::max(0, pixel.width() * pixel.height())));
    if (pixel.isEmpty()) return maschere;
    Fisso f[3] = {fisso(float(a.x()), float(a.y())), fisso(float(b.x()), float(b.y())),
                  fisso(float(c.x()), float(c.y()))};
    const std::int64_t area = area2(f[0], f[1], f[2]);
    if (area == 0) return maschere;
    if (area < 0) std::swap(f[1], f[2]);
    const Scatola box = scatolaDi(f[0], f[1], f[2], QRect(QPoint(0, 0), pixel));
    if (box.x0 > box.x1 || box.y0 > box.y1) return maschere;
    attraversa(f[0], f[1], f[2], box, [&](int x, int y, unsigned m) {
        maschere[std::size_t(y) * std::size_t(pixel.width()) + std::size_t(x)] = std::uint8_t(m);
    });
    return maschere;
}

}  // namespace ciarlino
