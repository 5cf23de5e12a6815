#include "app/overlay.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ciarlino {

int Overlay::attesaFotogramma(double t, bool fermo) {
    // Each frame in the middle of its sixtieth of a second, so that the timer's small delays
    // neither skip one nor show one twice; every other one while only the figure's slow
    // motion goes on.
    const double prossimo =
        (std::floor(t * fotogrammiAlSecondo) + (fermo ? 2 : 1) + 0.5) / fotogrammiAlSecondo;
    return std::max(1, int(std::ceil((prossimo - t) * 1000)));
}

Overlay::Overlay(std::unique_ptr<DinoScene> scena, const QRect& area,
                 std::unique_ptr<OsservatoreCompositore> compositore, bool suXWayland,
                 double dimensione)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus),
      scena_(std::move(scena)),
      area_(area.size()),
      sagomata_(!compositore->attivo()),
      compositore_(std::move(compositore)),
      dimensione_(dimensione > 0 ? dimensione : 1),
      forma_(dimensione_) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(area);
    // The bubble's layout, image and blur, bounded by this area, before any frame.
    scena_->prepara(QSizeF(area.size()) / dimensione_, devicePixelRatioF() * dimensione_);
    if (suXWayland) {
        const QRect parte = inPixel(scena_->ingombroMassimo(QSizeF(area_) / dimensione_));
        if (!parte.isEmpty()) {
            origine_ = parte.topLeft();
            setGeometry(parte.translated(area.topLeft()));
        }
    }
    // Before the scene starts nothing is drawn: an empty shape keeps a window
    // without compositor from covering the screen in black.
    if (sagomata_) setMask(QRegion(0, 0, 1, 1));
    frequenza_.setTimerType(Qt::PreciseTimer);
    frequenza_.setInterval(attesaFotogramma(scena_->adesso(), false));
    connect(&frequenza_, &QTimer::timeout, this, &Overlay::fotogramma);
    compositore_->alCambio([this](bool attivo) { impostaSagomata(!attivo); });
}

void Overlay::impostaSagomata(bool sagomata) {
    if (sagomata == sagomata_) return;
    sagomata_ = sagomata;
    if (sagomata_) {
        forma_.dimentica();
        // Qt paints the shaped window: what its own image holds dates from before.
        if (diretti_) {
            impostaPittura();
            update();
        }
        // Shaped now, before the X server shows the transparent pixels as black.
        fotogramma();
    } else {
        clearMask();
        // What lay outside the shape was never painted: all of it transparent once.
        if (diretti_) diretti_->svuota(QRect(QPoint(0, 0), size() * devicePixelRatioF()));
        impostaPittura();
        update();
    }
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
    // Only what the scene says changed is repainted; the rest of the screen-sized window
    // stays untouched. One reading of the clock per frame: the shape and the paint that
    // follows show the same instant, so the mask always fits what is painted.
    istante_ = scena_->adesso();
    // The scene's area in its own points; the rectangles below are in the whole area's
    // pixels (the window lies at `origine_` in it).
    const QSizeF area = QSizeF(area_) / dimensione_;
    const DinoScene::Copertura copertura = scena_->copertura(area, istante_);
    const QRect ingombro = inPixel(copertura.coperta);
    ingombro_ = ingombro;
    QRect sporco;
    for (const QRectF& r : copertura.cambiate) sporco |= inPixel(r);
    // While only the figure's own slow motion goes on, half the frame rate shows it as
    // smoothly.
    frequenza_.setInterval(attesaFotogramma(istante_, copertura.ferma));
    if (sagomata_) {
        // Shaped to the pixels the scene paints in its footprint.
        const QRegion forma = forma_.aggiorna(*scena_, area, ingombro, sporco, istante_)
                                  .translated(-origine_);
        const QRegion maschera = forma.isEmpty() ? QRegion(0, 0, 1, 1) : forma;
        if (maschera != mask()) setMask(maschera);
    }
    if (sporco.isEmpty()) return;
    if (diretti() && isVisible() && mostraDiretti(sporco)) return;
    update(sporco.translated(-origine_));
}

void Overlay::impostaPixelDiretti(std::unique_ptr<PixelFinestra> pixel) {
    const bool prima = diretti();
    diretti_ = std::move(pixel);
    impostaPittura();
    if (prima && !diretti()) update();
}

bool Overlay::diretti() const {
    // A shaped window changes its shape at every frame, and the X server asks for each part
    // that comes into view to be painted again: Qt answers that from the image it keeps.
    return diretti_ && !sagomata_;
}

void Overlay::impostaPittura() {
    // Painted on screen by the window itself, Qt keeps no image of it, so has none to show
    // when parts of the window come into view: it asks for them to be painted instead.
    setAttribute(Qt::WA_PaintOnScreen, diretti());
}

QPaintEngine* Overlay::paintEngine() const {
    return diretti() ? nullptr : QWidget::paintEngine();
}

bool Overlay::mostraDiretti(const QRect& sporco) {
    const double dpr = devicePixelRatioF();
    // All of what changed, cleared to transparent where the scene paints nothing now.
    const QImage immagine = scenaDipinta(*scena_, QSizeF(area_) / dimensione_, sporco, istante_,
                                         dimensione_, dpr);
    const QPoint dove = (QPointF(sporco.topLeft() - origine_) * dpr).toPoint();
    const bool mostrati = immagine.isNull() || diretti_->mostra(immagine, dove);
    // A display that refuses them once gets Qt's painting from then on.
    if (!mostrati) impostaPixelDiretti(nullptr);
    return mostrati;
}

void Overlay::paintEvent(QPaintEvent* evento) {
    if (diretti()) {
        // What is asked for again is transparent by now (the server clears what comes into
        // view); only what the scene covers is shown again, in one painting of the scene.
        const QRect parte =
            (evento->region().translated(origine_) & QRegion(ingombro_)).boundingRect();
        if (!parte.isEmpty()) mostraDiretti(parte);
        return;
    }
    // The backing store of a translucent window has already cleared the region to
    // transparent; only the scene is painted over it.
    QPainter p(this);
    if (sagomata_ && devicePixelRatioF() == 1) {
        // The shape's own painting of this frame, when it holds all that is asked.
        QPoint angolo;
        if (const QImage* dipinta =
                forma_.dipinta(evento->region().translated(origine_), istante_, &angolo)) {
            p.setClipRegion(evento->region());
            p.drawImage(angolo - origine_, *dipinta);
            return;
        }
    }
    p.translate(-origine_);
    p.setClipRegion(evento->region().translated(origine_));
    p.setRenderHint(QPainter::Antialiasing);
    if (dimensione_ == 1) {
        scena_->disegna(p, area_, istante_);
        return;
    }
    p.resetTransform();
    for (const QRect& dove : evento->region()) disegnaScena(p, dove);
}

QRect Overlay::inPixel(const QRectF& r) const { return pixelCoperti(r, dimensione_, area_); }

void Overlay::disegnaScena(QPainter& p, const QRect& dove) {
    // `dove` is in the window's pixels; the window lies at `origine_` in the area.
    const QImage immagine = scenaDipinta(*scena_, QSizeF(area_) / dimensione_,
                                         dove.translated(origine_), istante_, dimensione_,
                                         devicePixelRatioF());
    if (!immagine.isNull()) p.drawImage(dove.topLeft(), immagine);
}

}  // namespace ciarlino
