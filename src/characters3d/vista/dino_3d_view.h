#pragma once

#include <QImage>
#include <QString>
#include <memory>

#include "characters3d/dino_animabile.h"
#include "characters3d/render/rasterizzatore.h"
#include "figura/figura_scena.h"

namespace ciarlino {

// Holds the character a host shows and the four flags last passed on to it (all false at
// first). `aggiorna` passes on each flag that differs from the stored one, in the order
// camminando, boccaAperta, guarda, uscita, once per change; equal flags cause no call.
class Coordinator final {
public:
    explicit Coordinator(std::shared_ptr<DinoAnimabile> dino);
    Q_DISABLE_COPY_MOVE(Coordinator)

    void aggiorna(const FlagFigura& flag);
    const std::shared_ptr<DinoAnimabile>& dino() const { return dino_; }
    const FlagFigura& flag() const { return flag_; }

private:
    void imposta(Segnale quale, bool valore);

    std::shared_ptr<DinoAnimabile> dino_;
    FlagFigura flag_;
};

// The 3D figure of a scene: one character for the name it is given, its motions driven by the
// scene's clock, rasterised into an image of the scene's box at the painter's device pixel
// ratio, which is painted into the box.
//
// The character is the loaded one for the name when `carica` yields one, else the procedural
// dinosaur; it is chosen once, at construction. Before each flag change and each frame the
// character's actions are advanced to that moment, so a frame depends only on the changes and
// on t.
//
// The figure's own motions (steps, bob, tail, blink) are drawn at most `fotogrammiAlSecondo`
// times a second: within one such slot, at the same size and with no flag change, the last
// image is drawn again (the box itself still moves with every frame of the overlay).
//
// Painted into an image that holds only part of the box (the figure walking in past the
// overlay's edge), only that part of the figure is rasterised; the pixels shown are the same.
class Dino3DView final : public FiguraScena {
public:
    static constexpr double fotogrammiAlSecondo = 60;

    Dino3DView(const QString& personaggio, const CaricaPersonaggio& carica);
    Q_DISABLE_COPY_MOVE(Dino3DView)

    void cambia(Segnale quale, bool valore, double t) override;
    void disegna(QPainter& p, const QRectF& scatola, double t) override;

    const Coordinator& coordinator() const { return coordinator_; }

    // The character for a name: the loaded one, else a new procedural dinosaur.
    static std::shared_ptr<DinoAnimabile> scegli(const QString& personaggio,
                                                 const CaricaPersonaggio& carica);

    // Images drawn by the renderer so far (the others were the last one again).
    int immaginiDisegnate() const { return immaginiDisegnate_; }

    // Device pixel rows of each band the figure's image is drawn in.
    static constexpr int righePerStriscia = 28;

private:
    void disegnaAStrisce(QPainter& p, const QRectF& scatola) const;

    Coordinator coordinator_;
    Rasterizzatore rasterizzatore_;
    QImage ultima_;
    double fascia_ = 0;      // the time slot `ultima_` was drawn in
    QRect parteDisegnata_;   // its pixels that were drawn
    int immaginiDisegnate_ = 0;
};

// The program's maker of 3D figures: one for every name.
CreaFigura creaFigura3D(CaricaPersonaggio carica);

}  // namespace ciarlino
