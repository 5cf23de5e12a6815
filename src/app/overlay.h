#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/forma_scena.h"
#include "app/servizi_desktop.h"
#include "presentation/dino_scene.h"

namespace ciarlino {

// The transparent, click-through window over a screen's available area in which
// one scene is played. It never takes focus. Without a compositor, transparent
// pixels would show black: the window is then shaped to what the scene paints.
// It follows the compositor while it lives: when one goes or comes, even in the
// middle of a scene, it is shaped or made translucent again at once. Under
// XWayland the window covers only the part of the area the scene can paint into
// (the scene is still laid out for the whole area): some Wayland compositors
// ignore an X window's input shape, and there the window takes the clicks over
// all it covers.
class Overlay final : public QWidget {
    Q_OBJECT
public:
    // Takes the scene and prepares its bubble for this area; starts the scene when
    // the window is shown. `compositore` (not null) says whether the window starts shaped
    // and when that changes; `suXWayland`, whether the display server is XWayland.
    // `dimensione` enlarges the scene's whole layout (box, bubble, margins, fonts): 1 is its
    // own size.
    Overlay(std::unique_ptr<DinoScene> scena, const QRect& area,
            std::unique_ptr<OsservatoreCompositore> compositore, bool suXWayland,
            double dimensione = 1);
    ~Overlay() override;
    Q_DISABLE_COPY_MOVE(Overlay)

    static constexpr double fotogrammiAlSecondo = 60;
    // Milliseconds from a frame at t (seconds) to the next: a sixtieth of a second, two while
    // the scene is `fermo`, each frame kept in the middle of its sixtieth.
    static int attesaFotogramma(double t, bool fermo);

    DinoScene& scena() { return *scena_; }
    bool sagomata() const { return sagomata_; }
    // Shaped to what the scene paints (true) or translucent over the whole area.
    void impostaSagomata(bool sagomata);
    // From now on, while translucent, the window's pixels go to the screen through `pixel` (for
    // this window's native window), every frame and whatever the window system asks to be shown
    // again, and Qt keeps no image of the window; while shaped, null, or a display that refuses
    // them, Qt paints it.
    void impostaPixelDiretti(std::unique_ptr<PixelFinestra> pixel);

protected:
    void showEvent(QShowEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    QPaintEngine* paintEngine() const override;

private:
    void fotogramma();
    // The whole pixels of the area (not of the window, which lies at `origine_` in it)
    // that hold what the scene paints into `r` (its points); empty for an empty `r`.
    QRect inPixel(const QRectF& r) const;
    // Paints the scene into `p` over the window part `dove` (window coordinates).
    void disegnaScena(QPainter& p, const QRect& dove);
    // Whether the window's pixels go straight to the screen now.
    bool diretti() const;
    // Tells Qt whether it paints the window.
    void impostaPittura();
    // Shows the frame's pixels over `sporco` (area pixels) straight; false if they could not be,
    // and then Qt paints the window from now on.
    bool mostraDiretti(const QRect& sporco);

    std::unique_ptr<DinoScene> scena_;
    QSize area_;      // the area the scene is laid out for
    QPoint origine_;  // where the window lies in it
    bool sagomata_;
    std::unique_ptr<OsservatoreCompositore> compositore_;
    QTimer frequenza_;
    double istante_ = 0;  // the scene time of the frame being shown
    QRect ingombro_;      // what the scene covers in it (area pixels)
    const double dimensione_;
    FormaScena forma_;  // while shaped
    std::unique_ptr<PixelFinestra> diretti_;
};

}  // namespace ciarlino
