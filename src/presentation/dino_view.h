#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace ciarlino {

// The flat dinosaur's colours.
namespace Tavolozza {
inline const QColor verdeChiaro = QColor::fromRgbF(0.55, 0.89, 0.58);
inline const QColor verdeMedio = QColor::fromRgbF(0.29, 0.74, 0.46);
inline const QColor contorno = QColor::fromRgbF(0.12, 0.38, 0.28);
inline const QColor pancia = QColor::fromRgbF(1.00, 0.94, 0.72);
inline const QColor panciaScura = QColor::fromRgbF(0.97, 0.84, 0.52);
inline const QColor arancio = QColor::fromRgbF(1.00, 0.63, 0.26);
inline const QColor arancioScuro = QColor::fromRgbF(0.78, 0.38, 0.12);
inline const QColor rosa = QColor::fromRgbF(1.00, 0.18, 0.33);  // the cheek, at 45 %
inline const QColor internoBocca = QColor::fromRgbF(0.55, 0.10, 0.18);
inline const QColor lingua = QColor::fromRgbF(1.00, 0.45, 0.52);
inline const QColor pupilla = QColor::fromRgbF(0.10, 0.12, 0.16);
}  // namespace Tavolozza

// A triangle pointing up: the middle of the rectangle's top edge, its bottom-right corner,
// its bottom-left corner.
struct Triangle {
    static QPainterPath percorso(const QRectF& r);
};
// The tail, in canvas coordinates (whatever rectangle it is given).
struct Coda {
    static QPainterPath percorso();
};
// The closed-mouth smile, in canvas coordinates (an open curve).
struct Sorriso {
    static QPainterPath percorso();
};

// Everything the clock and the inputs decide about one frame of the figure.
struct PosaDino {
    double gambaDietro = 0;  // degrees, clockwise positive
    double gambaDavanti = 0;
    double braccio = 20;
    double coda = 0;
    double sobbalzo = 0;  // points, negative = up
    bool occhiChiusi = false;
    double boccaScala = 0.05;  // vertical squash of the mouth (1 = full height)
    double boccaOpacita = 0;
    double sorrisoOpacita = 1;
    QPointF pupilla{-1, 0};  // offsets from the eye's centre
    QPointF riflesso{-3, -2};
};

// The flat dinosaur on its 180 × 150 canvas, facing left, drawn from vector shapes only.
// Built anew for every frame from the scene's values:
//   camminando  walking (fast bob, legs, arm and tail swinging);
//   boccaAperta how open the mouth is, 0 to 1 (the mouth's own 0.15 s animation);
//   guarda      how far the pupils have moved to their looking position, 0 to 1 (0.2 s);
//   sorriso     the smile's opacity (it follows the scene's own mouth animation).
// `t` is seconds since 1 January 2001, 00:00 UTC, so every figure blinks and swings in step.
class DinoView final {
public:
    static constexpr double larghezza = 180;
    static constexpr double altezza = 150;
    // Seconds between the Unix epoch and 1 January 2001.
    static constexpr double epoca2001 = 978307200.0;

    DinoView(bool camminando, double boccaAperta, double guarda, double sorriso)
        : camminando_(camminando), bocca_(boccaAperta), guarda_(guarda), sorriso_(sorriso) {}

    PosaDino posa(double t) const;
    // Draws the canvas with its top-left at the painter's origin.
    void disegna(QPainter& p, double t) const;
    // UI thread only. Under a plain scale (mirrored or not) the canvas origin is moved to
    // whole device pixels, the body and head are copied from images kept per device scale,
    // and every run of parts that has not changed since the previous frame drawn at that
    // scale is copied from an image too, with exactly the pixels its shapes would give (over
    // whatever lies below, under a clip of whole device pixels, as a window's repaint has).
    static void disegnaPosa(QPainter& p, const PosaDino& posa);

    // How much of the figure comes from kept images: everything it can (`tutto`, the
    // default), only the body and the head (`corpoETesta`), or nothing (`forme`: every shape
    // drawn, the origin where it falls). `tutto` and `corpoETesta` give the same pixels; the
    // other two are there to compare with.
    enum class Tenuta { forme, corpoETesta, tutto };
    static void impostaTenuta(Tenuta quanto);
    // How many runs of parts have been copied from kept images, and how many such images have
    // been made, in this process.
    static long copieDaImmagini();
    static long immaginiFatte();

private:
    bool camminando_;
    double bocca_;
    double guarda_;
    double sorriso_;
};

}  // namespace ciarlino
