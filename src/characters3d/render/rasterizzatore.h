#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <vector>

#include "characters3d/render/lista_disegno.h"

namespace ciarlino {

class Nodo;
class Scena;

// Draws draw lists on the CPU into premultiplied ARGB32 images, transparent where the
// background is clear.
//
// Rules: vertices transformed by each shape's matrices; triangles clipped to the near and far
// planes; positions snapped to 1/256 of a pixel and covered by edge functions with the
// top-left rule, so that triangles sharing an edge cover each sample along it exactly once;
// 4 samples per pixel at the standard 4× multisampling positions, each with its own depth
// (nearer wins, ties keep the first); shading once per pixel and triangle, at the pixel's
// centre: per-pixel Blinn with the list's lights in linear light, written as sRGB. The
// samples of a pixel are averaged as sRGB values (as a multisampled 8-bit target resolves).
//
// One rasteriser keeps its sample buffers from frame to frame; it is not shared between
// threads. It also keeps the last two images it drew, and draws into one of them again once
// nobody else holds it: an image it hands out is never written afterwards.
class Rasterizzatore final {
public:
    // How the four samples of a pixel are averaged: their sRGB values, or in linear light.
    enum class Risoluzione { srgb, lineare };

    Rasterizzatore();
    ~Rasterizzatore();
    Q_DISABLE_COPY_MOVE(Rasterizzatore)

    // The list drawn into an image of its `pixel` size carrying `rapporto` as device pixel
    // ratio. A null image for an empty size.
    QImage disegna(const ListaDisegno& lista, double rapporto = 1.0);
    // The scene seen from the camera of `camera` (see componiLista), drawn into the pixels of
    // `parte` only when it is not null (see ListaDisegno::parte).
    QImage disegna(const Scena& scena, const Nodo& camera, QSize pixel, double rapporto = 1.0,
                   const QRect& parte = {});

    void impostaRisoluzione(Risoluzione r) { risoluzione_ = r; }
    Risoluzione risoluzione() const { return risoluzione_; }

    // Whether the lighting runs eight pixels at a time (with AVX2, on processors that have it)
    // or four; the pixels come out the same. Process-wide and eight wherever possible: only
    // tests and benchmarks, which compare the two, ask for four.
    static void impostaOttoPixel(bool si);
    static bool ottoPixel();

    // Triangles that reached the raster stage at the last draw (after culling and clipping).
    int triangoliDisegnati() const { return triangoli_; }

    // The sample positions inside a pixel, from its top-left corner, in 1/256 of a pixel
    // (y down): the standard 4× pattern (3/8, 1/8), (7/8, 3/8), (1/8, 5/8), (5/8, 7/8) as
    // OpenGL places it, from the pixel's bottom-left corner with y up; so the edges come out
    // as they did when the figures were drawn with OpenGL.
    static constexpr std::array<std::array<int, 2>, 4> campioni{
        {{{96, 224}}, {{224, 160}}, {{32, 96}}, {{160, 32}}}};

    // The samples the triangle (a, b, c) covers in an image of `pixel` size, by the rules
    // above, in either winding: one byte per pixel, row by row, bit s for sample s.
    static std::vector<std::uint8_t> copertura(QPointF a, QPointF b, QPointF c, QSize pixel);

private:
    struct Triangolo;
    // An image drawn before, with the pixels that are not its background.
    struct Tela {
        QImage immagine;
        QRect disegnato;
        std::uint32_t sfondo = 0;
    };
    void prepara(QSize pixel, std::uint32_t sfondo);
    // A kept image of that size that nobody else holds, or a new one; sfondo_ outside `resta`.
    Tela* tela(QSize pixel, const QRect& resta);

    Risoluzione risoluzione_ = Risoluzione::srgb;
    QSize dimensione_;
    std::uint32_t sfondo_ = 0;
    // The first sample of each pixel whose samples are not all one triangle's: the only
    // pixels whose colours are kept per sample.
    std::vector<std::uint32_t> misti_;
    // Premultiplied sRGB: 4 for each pixel of misti_, in its order (room for every pixel).
    std::vector<std::uint32_t> colori_;
    // A pixel's samples, their depths beside their triangles so that a depth test touches
    // one cache line.
    struct alignas(32) Campioni {
        float profondita[4] = {1, 1, 1, 1};  // 0 near to 1 far
        std::uint32_t vincitori[4] = {};     // the nearest triangle's number, or 0
    };
    std::vector<Campioni> campioni_;     // one per pixel
    std::vector<float> lontani_;         // per pixel: the farthest of its samples' depths
    std::vector<Triangolo> triangoliVisti_;  // numbered from 1, those that reached a sample
    QRect sporco_;                       // the pixels written since the buffers were clear
    std::array<Tela, 2> tele_;
    std::size_t prossima_ = 0;           // the kept image to give up when both are held
    int triangoli_ = 0;
};

}  // namespace ciarlino
