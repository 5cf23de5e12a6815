#include "characters3d/render/rasterizzatore.h"

#include <algorithm>
#include <cmath>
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
// edge belongs to one triangle only.
struct Lato {
    std::int64_t iniziale;  // at the top-left corner of the first pixel of the box
    std::int64_t passoX, passoY;
    std::array<std::int64_t, 4> campione;  // from a pixel's corner to each sample
};

Lato lato(Fisso a, Fisso b, std::int64_t x0, std::int64_t y0) {
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    // With y down and positive area, the interior is on the right of each edge: a top edge
    // runs right, a left edge runs up.
    const bool sopraOSinistra = dy < 0 || (dy == 0 && dx > 0);
    Lato l;
    l.iniziale = dx * (y0 * sub - a.y) - dy * (x0 * sub - a.x) - (sopraOSinistra ? 0 : 1);
    l.passoX = -dy * sub;
    l.passoY = dx * sub;
    for (std::size_t s = 0; s < 4; ++s)
        l.campione[s] = dx * Rasterizzatore::campioni[s][1] - dy * Rasterizzatore::campioni[s][0];
    return l;
}

struct Scatola {
    int x0, y0, x1, y1;  // inclusive; empty when x0 > x1 or y0 > y1
};

Scatola scatolaDi(Fisso a, Fisso b, Fisso c, int w, int h) {
    // Samples lie 1/8 to 7/8 into a pixel, so the pixels whose corners span the triangle are
    // enough.
    const std::int64_t minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const std::int64_t minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    return {int(std::max<std::int64_t>(0, minX >> bitSub)),
            int(std::max<std::int64_t>(0, minY >> bitSub)),
            int(std::min<std::int64_t>(w - 1, maxX >> bitSub)),
            int(std::min<std::int64_t>(h - 1, maxY >> bitSub))};
}

// Calls visita(x, y, maschera) for every pixel of the box with a sample inside the triangle
// (a, b, c), which must have positive area; bit s of maschera is sample s.
template <class F>
void attraversa(Fisso a, Fisso b, Fisso c, const Scatola& box, F&& visita) {
    const Lato la = lato(b, c, box.x0, box.y0), lb = lato(c, a, box.x0, box.y0),
               lc = lato(a, b, box.x0, box.y0);
    std::int64_t ra = la.iniziale, rb = lb.iniziale, rc = lc.iniziale;
    for (int y = box.y0; y <= box.y1; ++y, ra += la.passoY, rb += lb.passoY, rc += lc.passoY) {
        std::int64_t ea = ra, eb = rb, ec = rc;
        for (int x = box.x0; x <= box.x1; ++x, ea += la.passoX, eb += lb.passoX, ec += lc.passoX) {
            unsigned maschera = 0;
            for (std::size_t s = 0; s < 4; ++s) {
                const bool dentro =
                    (ea + la.campione[s]) >= 0 && (eb + lb.campione[s]) >= 0 &&
                    (ec + lc.campione[s]) >= 0;
                maschera |= unsigned(dentro) << s;
            }
            if (maschera) visita(x, y, maschera);
        }
    }
}

Fisso fisso(float x, float y) {
    return {std::int64_t(std::llround(double(x) * sub)), std::int64_t(std::llround(double(y) * sub))};
}

std::int64_t area2(Fisso a, Fisso b, Fisso c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// A vertex in clip space with what shading needs, in view space.
// d: clip x, y, z, w; then the position; then the normal.
constexpr int attributi = 10;
struct Vertice {
    float d[attributi];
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
    unsigned k = 0;
    for (int p = 0; p < piani; ++p) k |= unsigned(distanza(v, p) < 0) << p;
    return k;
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

inline float punto(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void normalizza(float* v) {
    const float l = std::sqrt(punto(v, v));
    if (l > 0) {
        const float k = 1.0f / l;
        v[0] *= k;
        v[1] *= k;
        v[2] *= k;
    }
}

// Blinn: diffuse·(ambient + Σ max(0, N·L)·light) + specular·Σ max(0, H·N)^e·light, in linear
// light, then sRGB.
std::uint32_t ombreggia(const Luci& luci, const MaterialeLineare& m, const float* p,
                        const float* normale, bool davanti) {
    float n[3] = {normale[0], normale[1], normale[2]};
    normalizza(n);
    if (!davanti) n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
    float v[3] = {0, 0, 1};
    if (!luci.ortografica) {
        v[0] = -p[0], v[1] = -p[1], v[2] = -p[2];
        normalizza(v);
    }
    float luce[3] = {luci.ambiente[0], luci.ambiente[1], luci.ambiente[2]};
    float lucido[3] = {0, 0, 0};
    auto aggiungi = [&](const float* l, const float* h, const float* c) {
        const float nl = std::max(punto(n, l), 0.0f);
        const float hn = std::max(punto(h, n), 0.0f);
        const float s = std::pow(hn, m.esponente);
        for (int k = 0; k < 3; ++k) {
            luce[k] += nl * c[k];
            lucido[k] += s * c[k];
        }
    };
    for (const auto& d : luci.direzionali) {
        if (luci.ortografica) {
            aggiungi(d.l, d.h, d.c);
        } else {
            float h[3] = {d.l[0] + v[0], d.l[1] + v[1], d.l[2] + v[2]};
            normalizza(h);
            aggiungi(d.l, h, d.c);
        }
    }
    for (const auto& o : luci.omni) {
        float l[3] = {o.p[0] - p[0], o.p[1] - p[1], o.p[2] - p[2]};
        normalizza(l);
        float h[3] = {l[0] + v[0], l[1] + v[1], l[2] + v[2]};
        normalizza(h);
        aggiungi(l, h, o.c);
    }
    const auto& t = tabellaSrgb();
    const float r = m.diffuso.x() * luce[0] + m.speculare.x() * lucido[0];
    const float g = m.diffuso.y() * luce[1] + m.speculare.y() * lucido[1];
    const float b = m.diffuso.z() * luce[2] + m.speculare.z() * lucido[2];
    return 0xff000000u | canale(t, r) << 16 | canale(t, g) << 8 | canale(t, b);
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

void Rasterizzatore::prepara(QSize pixel, std::uint32_t sfondo) {
    const std::size_t n = std::size_t(pixel.width()) * std::size_t(pixel.height()) * 4;
    if (pixel != dimensione_ || sfondo != sfondo_) {
        dimensione_ = pixel;
        sfondo_ = sfondo;
        colori_.assign(n, sfondo);
        profondita_.assign(n, 1.0f);
    } else if (!sporco_.isEmpty()) {
        // Only what the last frame wrote needs clearing.
        for (int y = sporco_.top(); y <= sporco_.bottom(); ++y) {
            const std::size_t da = (std::size_t(y) * std::size_t(pixel.width()) +
                                    std::size_t(sporco_.left())) * 4;
            const std::size_t quanti = std::size_t(sporco_.width()) * 4;
            std::fill_n(colori_.begin() + std::ptrdiff_t(da), quanti, sfondo);
            std::fill_n(profondita_.begin() + std::ptrdiff_t(da), quanti, 1.0f);
        }
    }
    sporco_ = QRect();
}

QImage Rasterizzatore::disegna(const Scena& scena, const Nodo& camera, QSize pixel,
                               double rapporto) {
    return disegna(componiLista(scena, camera, pixel), rapporto);
}

QImage Rasterizzatore::disegna(const ListaDisegno& lista, double rapporto) {
    triangoli_ = 0;
    if (lista.pixel.isEmpty()) return {};
    const int w = lista.pixel.width(), h = lista.pixel.height();
    prepara(lista.pixel, qPremultiply(lista.sfondo.rgba()));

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

    for (const VoceDisegno& voce : lista.voci) {
        const DatiMesh& mesh = *voce.mesh;
        const QMatrix4x4 clip = lista.proiezione * voce.modelloVista;
        const float* mc = clip.constData();               // column-major
        const float* mv = voce.modelloVista.constData();  // column-major
        const float* mn = voce.normali.data();            // row-major
        vertici.resize(mesh.posizioni.size());
        for (std::size_t i = 0; i < mesh.posizioni.size(); ++i) {
            const QVector3D& q = mesh.posizioni[i];
            const QVector3D nn = i < mesh.normali.size() ? mesh.normali[i] : QVector3D(0, 1, 0);
            Vertice& v = vertici[i];
            for (int r = 0; r < 4; ++r)
                v.d[r] = mc[r] * q.x() + mc[4 + r] * q.y() + mc[8 + r] * q.z() + mc[12 + r];
            for (int r = 0; r < 3; ++r) {
                v.d[4 + r] = mv[r] * q.x() + mv[4 + r] * q.y() + mv[8 + r] * q.z() + mv[12 + r];
                v.d[7 + r] = mn[r * 3] * nn.x() + mn[r * 3 + 1] * nn.y() + mn[r * 3 + 2] * nn.z();
            }
        }

        for (std::size_t parte = 0; parte < mesh.parti.size(); ++parte) {
            const MaterialeLineare& materiale =
                parte < voce.materiali.size() ? voce.materiali[parte] : MaterialeLineare{};
            const auto& indici = mesh.parti[parte].indici;

            // One triangle in clip space, on to the samples it wins.
            auto triangolo = [&](const Vertice& v0, const Vertice& v1, const Vertice& v2) {
                const Vertice* v[3] = {&v0, &v1, &v2};
                float X[3], Y[3], Z[3], iw[3];
                Fisso f[3];
                for (int k = 0; k < 3; ++k) {
                    iw[k] = 1.0f / v[k]->d[3];
                    const float x = (v[k]->d[0] * iw[k] * 0.5f + 0.5f) * fw;
                    const float y = (0.5f - v[k]->d[1] * iw[k] * 0.5f) * fh;
                    Z[k] = v[k]->d[2] * iw[k] * 0.5f + 0.5f;
                    f[k] = fisso(x, y);
                }
                std::int64_t area = area2(f[0], f[1], f[2]);
                if (area == 0) return;
                // With y down, a negative area turns counter-clockwise with y up.
                const bool davanti = (area < 0) == voce.davantiAntiorario;
                if (voce.soloDavanti && !davanti) return;
                if (area < 0) {
                    std::swap(f[1], f[2]);
                    std::swap(v[1], v[2]);
                    std::swap(Z[1], Z[2]);
                    std::swap(iw[1], iw[2]);
                    area = -area;
                }
                const Scatola box = scatolaDi(f[0], f[1], f[2], w, h);
                if (box.x0 > box.x1 || box.y0 > box.y1) return;
                ++triangoli_;
                sx0 = std::min(sx0, box.x0);
                sy0 = std::min(sy0, box.y0);
                sx1 = std::max(sx1, box.x1);
                sy1 = std::max(sy1, box.y1);
                for (int k = 0; k < 3; ++k) {
                    X[k] = float(f[k].x) / sub;
                    Y[k] = float(f[k].y) / sub;
                }
                // Barycentric weights of vertices 1 and 2 as planes over the screen.
                const float inv = float(double(sub) * sub / double(area));
                const float g1x = -(Y[0] - Y[2]) * inv, g1y = (X[0] - X[2]) * inv;
                const float g2x = -(Y[1] - Y[0]) * inv, g2y = (X[1] - X[0]) * inv;
                const float dzx = g1x * (Z[1] - Z[0]) + g2x * (Z[2] - Z[0]);
                const float dzy = g1y * (Z[1] - Z[0]) + g2y * (Z[2] - Z[0]);
                std::array<float, 4> dz;
                for (std::size_t s = 0; s < 4; ++s)
                    dz[s] = (dzx * float(campioni[s][0]) + dzy * float(campioni[s][1])) / sub;
                const bool prospettiva = !(iw[0] == iw[1] && iw[1] == iw[2]);

                attraversa(f[0], f[1], f[2], box, [&](int x, int y, unsigned maschera) {
                    const std::size_t base = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
                    float* zb = &profondita_[base];
                    const float zAngolo =
                        Z[0] + dzx * (float(x) - X[0]) + dzy * (float(y) - Y[0]);
                    unsigned vinti = 0;
                    std::array<float, 4> zs;
                    for (std::size_t s = 0; s < 4; ++s) {
                        zs[s] = zAngolo + dz[s];
                        if ((maschera >> s & 1) && zs[s] < zb[s]) vinti |= 1u << s;
                    }
                    if (!vinti) return;
                    // Shading at the pixel's centre, as multisampling does.
                    const float cx = float(x) + 0.5f - X[0], cy = float(y) + 0.5f - Y[0];
                    float l1 = g1x * cx + g1y * cy, l2 = g2x * cx + g2y * cy;
                    if (prospettiva) {
                        const float a0 = (1 - l1 - l2) * iw[0], a1 = l1 * iw[1], a2 = l2 * iw[2];
                        const float q = 1.0f / (a0 + a1 + a2);
                        l1 = a1 * q;
                        l2 = a2 * q;
                    }
                    float p[3], n[3];
                    for (int k = 0; k < 3; ++k) {
                        p[k] = v[0]->p()[k] + l1 * (v[1]->p()[k] - v[0]->p()[k]) +
                               l2 * (v[2]->p()[k] - v[0]->p()[k]);
                        n[k] = v[0]->n()[k] + l1 * (v[1]->n()[k] - v[0]->n()[k]) +
                               l2 * (v[2]->n()[k] - v[0]->n()[k]);
                    }
                    const std::uint32_t colore = ombreggia(luci, materiale, p, n, davanti);
                    std::uint32_t* cb = &colori_[base];
                    for (std::size_t s = 0; s < 4; ++s) {
                        if (vinti >> s & 1) {
                            zb[s] = zs[s];
                            cb[s] = colore;
                        }
                    }
                });
            };

            for (std::size_t i = 0; i + 2 < indici.size(); i += 3) {
                const std::uint32_t i0 = indici[i], i1 = indici[i + 1], i2 = indici[i + 2];
                if (i0 >= vertici.size() || i1 >= vertici.size() || i2 >= vertici.size()) continue;
                const Vertice &a = vertici[i0], &b = vertici[i1], &c = vertici[i2];
                const unsigned ka = codici(a), kb = codici(b), kc = codici(c);
                if (ka & kb & kc) continue;  // wholly outside one plane
                const unsigned fuori = ka | kb | kc;
                if (!fuori) {
                    triangolo(a, b, c);
                    continue;
                }
                std::array<Vertice, 12> poligono;
                const int n = ritaglia(a, b, c, fuori, poligono);
                for (int k = 1; k + 1 < n; ++k)
                    triangolo(poligono[0], poligono[std::size_t(k)], poligono[std::size_t(k + 1)]);
            }
        }
    }
    if (sx1 >= sx0 && sy1 >= sy0) sporco_ = QRect(QPoint(sx0, sy0), QPoint(sx1, sy1));

    QImage immagine(lista.pixel, QImage::Format_ARGB32_Premultiplied);
    if (immagine.isNull()) return {};
    for (int y = 0; y < h; ++y) {
        auto* riga = reinterpret_cast<std::uint32_t*>(immagine.scanLine(y));
        if (sporco_.isEmpty() || y < sporco_.top() || y > sporco_.bottom()) {
            std::fill_n(riga, w, sfondo_);
            continue;
        }
        std::fill_n(riga, sporco_.left(), sfondo_);
        std::fill(riga + sporco_.right() + 1, riga + w, sfondo_);
        const std::uint32_t* c = &colori_[(std::size_t(y) * std::size_t(w)) * 4];
        for (int x = sporco_.left(); x <= sporco_.right(); ++x) {
            riga[x] = risoluzione_ == Risoluzione::srgb ? mediaSrgb(c + std::size_t(x) * 4)
                                                        : mediaLineare(c + std::size_t(x) * 4);
        }
    }
    immagine.setDevicePixelRatio(rapporto);
    return immagine;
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
    const Scatola box = scatolaDi(f[0], f[1], f[2], pixel.width(), pixel.height());
    if (box.x0 > box.x1 || box.y0 > box.y1) return maschere;
    attraversa(f[0], f[1], f[2], box, [&](int x, int y, unsigned m) {
        maschere[std::size_t(y) * std::size_t(pixel.width()) + std::size_t(x)] = std::uint8_t(m);
    });
    return maschere;
}

}  // namespace ciarlino
