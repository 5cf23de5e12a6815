#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "presentation/dino_scene.h"

namespace ciarlino {

// The transparent, click-through window over a screen's available area in which
// one scene is played. It never takes focus. Without a compositor, transparent
// pixels would show black: the window is then shaped to what the scene paints.
class Overlay final : public QWidget {
    Q_OBJECT
public:
    // Takes the scene; starts it when the window is shown.
    Overlay(std::unique_ptr<DinoScene> scena, const QRect& area, bool sagomata);
    ~Overlay() override;
    Q_DISABLE_COPY_MOVE(Overlay)

    DinoScene& scena() { return *scena_; }

protected:
    void showEvent(QShowEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void fotogramma();

    std::unique_ptr<DinoScene> scena_;
    const bool sagomata_;
    QTimer frequenza_;
    QRect ultimoIngombro_;
    double istante_ = 0;  // the scene time of the frame being shown
};

// Whether a compositing manager runs on the X display (it owns _NET_WM_CM_S<n>);
// on other platforms (Wayland, offscreen) translucency is taken as given.
bool compositoreAttivo();

}  // namespace ciarlino
