#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

namespace ciarlino {

class Nodo;
class Scena;

// Draws scenes with OpenGL, off screen: per-pixel Blinn shading with the scene's lights, worked
// out in linear light from sRGB colours and written back as sRGB, into a multisampled buffer
// that is read back as a premultiplied image (transparent where the background is clear).
//
// There is one renderer, and so one GL context, per process, made on first use; it must be
// used on the GUI thread, after the QGuiApplication exists. Geometry is uploaded once per
// shape and reused by every node and every scene that shares it.
class Renderizzatore3D final {
public:
    // The process's renderer; null when no GL context can be had (the reason is logged once
    // and kept in `motivo()`).
    static Renderizzatore3D* condiviso();
    static QString motivo();

    ~Renderizzatore3D();
    Q_DISABLE_COPY_MOVE(Renderizzatore3D)

    // The scene seen from the camera of `camera` into an image of `pixel` size (device
    // pixels; the image carries `rapporto` as its device pixel ratio), with up to `campioni`
    // samples per pixel. A null image if it cannot be drawn.
    QImage disegna(const Scena& scena, const Nodo& camera, QSize pixel, double rapporto = 1.0,
                   int campioni = 4);

    // Samples per pixel granted by the driver at the last draw (0 before any).
    int campioniOttenuti() const;
    // Shapes uploaded so far (each once, whatever the number of nodes showing it).
    int formeCaricate() const;

    struct Interno;

private:
    explicit Renderizzatore3D(std::unique_ptr<Interno> interno);
    std::unique_ptr<Interno> d_;
};

}  // namespace ciarlino
