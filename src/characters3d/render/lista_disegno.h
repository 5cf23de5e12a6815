#pragma once

#include <QColor>
#include <QMatrix4x4>
#include <QRect>
#include <QSize>
#include <QVector3D>
#include <array>
#include <memory>
#include <vector>

#include "characters3d/geometria.h"

namespace ciarlino {

class Nodo;
class Scena;

// A material as the rasteriser uses it: colours in linear light.
struct MaterialeLineare {
    QVector3D diffuso;
    QVector3D speculare;
    float esponente = 64;  // of the highlight: 128 × lucentezza
};

// One shape to draw: its triangles, where they stand in view space and how they are lit.
struct VoceDisegno {
    std::shared_ptr<const DatiMesh> mesh;
    QMatrix4x4 modelloVista;          // the mesh's own frame to view space
    std::array<float, 9> normali{};   // row-major: the mesh's normals to view space
    std::vector<MaterialeLineare> materiali;  // one per part of the mesh
    // Faces turned away from the camera are skipped: only for closed meshes, whose hidden
    // faces are always behind the others.
    bool soloDavanti = false;
    // Which faces count as front ones: those turning counter-clockwise on screen (with y up)
    // when true. The back faces of a shape drawn on both sides are lit from their other side.
    bool davantiAntiorario = true;
};

// A scene seen from one camera, in a form that needs no scene graph: lights and shapes in
// view space (the camera at the origin looking along −z, y up), colours in linear light and
// light strengths folded into the colours (intensity 1000 is the colour as it is).
struct ListaDisegno {
    QSize pixel;  // the image's size in device pixels
    // The pixels drawn, when not null: the image is background outside them, and inside them
    // the same as when the whole image is drawn (what is not shown need not be drawn).
    QRect parte;
    QMatrix4x4 proiezione;
    bool ortografica = false;
    QColor sfondo{Qt::transparent};
    QVector3D ambiente;
    struct Direzionale {
        QVector3D verso;  // unit, towards the light
        QVector3D colore;
    };
    struct Omni {
        QVector3D posizione;
        QVector3D colore;
    };
    std::vector<Direzionale> direzionali;
    std::vector<Omni> omni;
    std::vector<VoceDisegno> voci;  // nearest first
};

// The draw list of `scena` seen from the camera of `camera` into an image of `pixel` size, shown
// at device pixel ratio `rapporto`. Round shapes get just the segments their size on screen
// needs (a quarter of a pixel as the eye sees it from the true outline at most, that is of
// `rapporto` quarters of a device pixel). Empty (no shapes, zero size) when the node has no
// camera.
ListaDisegno componiLista(const Scena& scena, const Nodo& camera, QSize pixel,
                          double rapporto = 1.0);

// sRGB component (0..1) to linear light and back (clamped to 0..1).
float linearDaSrgb(float c);
float srgbDaLineare(float c);

// How a mesh's triangles close a volume: 1 when every edge joins exactly two triangles that
// run it opposite ways and they turn counter-clockwise seen from outside, −1 when they turn
// clockwise, 0 when the mesh is open or mixed. Remembered per mesh for the process's life.
int versoChiuso(const std::shared_ptr<const DatiMesh>& mesh);

}  // namespace ciarlino
