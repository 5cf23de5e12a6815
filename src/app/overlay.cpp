#include "app/overlay.h"

#include <xcb/xcb.h>

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace ciarlino {

namespace {
constexpr int intervalloFotogrammaMs = 16;
}

Overlay::Overlay(std::unique_ptr<DinoScene> scena, const QRect& area, bool sagomata)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus),
      scena_(std::move(scena)),
      sagomata_(sagomata) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(area);
    // Before the scene starts nothing is drawn: an empty shape keeps a window
    // without compositor from covering the screen in black.
    if (sagomata_) setMask(QRegion(0, 0, 1, 1));
    frequenza_.setTimerType(Qt::PreciseTimer);
    frequenza_.setInterval(intervalloFotogrammaMs);
    connect(&frequenza_, &QTimer::timeout, this, &Overlay::fotogramma);
}

Overlay::~Overlay() = default;

void Overlay::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (scena_->avviata()) return;
    scena_->avvia();
    frequenza_.start();
    fotogramma();
}

void Overlay::fotogramma() {
    // One reading of the clock per frame: the shape and the paint that follows show the
    // same instant, so the mask always fits what is painted.
    istante_ = scena_->adesso();
    // Only the part that changes is repainted: the scene's footprint now and in
    // the last frame (the rest of the screen-sized window stays untouched).
    const QRect ingombro =
        scena_->ingombro(size(), istante_).toAlignedRect().adjusted(-2, -2, 2, 2);
    const QRect sporco = ingombro.united(ultimoIngombro_);
    ultimoIngombro_ = ingombro;
    if (sagomata_) {
        // Shape the window to the pixels the scene paints in its footprint.
        QImage immagine(ingombro.size().isEmpty() ? QSize(1, 1) : ingombro.size(),
                        QImage::Format_ARGB32_Premultiplied);
        immagine.fill(Qt::transparent);
        {
            QPainter p(&immagine);
            p.translate(-ingombro.topLeft());
            scena_->disegna(p, size(), istante_);
        }
        QRegion forma(QBitmap::fromImage(immagine.createAlphaMask()));
        forma.translate(ingombro.topLeft());
        setMask(forma.isEmpty() ? QRegion(0, 0, 1, 1) : forma);
    }
    if (!sporco.isEmpty()) update(sporco);
}

void Overlay::paintEvent(QPaintEvent* evento) {
    QPainter p(this);
    p.setClipRegion(evento->region());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(evento->rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing);
    scena_->disegna(p, size(), istante_);
}

bool compositoreAttivo() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return true;
    const int schermo = 0;
    const QByteArray nome = "_NET_WM_CM_S" + QByteArray::number(schermo);
    xcb_intern_atom_reply_t* atomo =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, nome.size(), nome.constData()), nullptr);
    if (!atomo) return false;
    const xcb_atom_t a = atomo->atom;
    free(atomo);
    if (a == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* proprietario =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    if (!proprietario) return false;
    const bool attivo = proprietario->owner != XCB_NONE;
    free(proprietario);
    return attivo;
}

}  // namespace ciarlino
