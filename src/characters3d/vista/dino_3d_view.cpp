#include "characters3d/vista/dino_3d_view.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

#include "characters3d/categoria.h"
#include "characters3d/dino_semplice.h"
#include "comune/gui/strisce.h"

namespace ciarlino {
namespace {

// The pixels of the figure's image (of `pixel` size, drawn into `scatola`) that can show in the
// painter's device: all of them unless the device is an image.
QRect parteVisibile(const QPainter& p, const QRectF& scatola, QSize pixel) {
    const QRect tutta(QPoint(0, 0), pixel);
    // Only an image tells its size in device pixels; and under a rotation the box is no
    // longer a rectangle of the device.
    const auto* immagine = dynamic_cast<const QImage*>(p.device());
    if (!immagine || p.deviceTransform().type() > QTransform::TxScale) return tutta;
    const QRectF inDispositivo = p.deviceTransform().mapRect(scatola);
    if (inDispositivo.isEmpty()) return {};
    const QRectF visibile = inDispositivo & QRectF(immagine->rect());
    if (visibile.isEmpty()) return {};
    // Back into the figure's image, with two pixels more on every side for the smooth
    // sampling of its edges.
    const double kx = pixel.width() / inDispositivo.width(),
                 ky = pixel.height() / inDispositivo.height();
    const QRectF parte((visibile.left() - inDispositivo.left()) * kx,
                       (visibile.top() - inDispositivo.top()) * ky, visibile.width() * kx,
                       visibile.height() * ky);
    return parte.toAlignedRect().adjusted(-2, -2, 2, 2) & tutta;
}

}  // namespace

Coordinator::Coordinator(std::shared_ptr<DinoAnimabile> dino) : dino_(std::move(dino)) {
    Q_ASSERT(dino_);
}

void Coordinator::aggiorna(const FlagFigura& nuovi) {
    for (Segnale s : segnali) {
        if (nuovi[s] == flag_[s]) continue;
        flag_[s] = nuovi[s];
        imposta(s, nuovi[s]);
    }
}

void Coordinator::imposta(Segnale quale, bool valore) {
    switch (quale) {
        case Segnale::camminando:
            dino_->impostaCamminando(valore);
            break;
        case Segnale::boccaAperta:
            dino_->impostaBoccaAperta(valore);
            break;
        case Segnale::guarda:
            dino_->impostaGuarda(valore);
            break;
        case Segnale::uscita:
            dino_->impostaUscita(valore);
            break;
    }
}

std::shared_ptr<DinoAnimabile> Dino3DView::scegli(const QString& personaggio,
                                                  const CaricaPersonaggio& carica) {
    if (carica) {
        if (auto caricato = carica(personaggio)) return caricato;
    }
    qCDebug(lcCharacters3d).noquote() << "procedural dinosaur for" << personaggio;
    return DinoSemplice::crea();
}

Dino3DView::Dino3DView(const QString& personaggio, const CaricaPersonaggio& carica)
    : coordinator_(scegli(personaggio, carica)) {}

void Dino3DView::cambia(Segnale quale, bool valore, double t) {
    // The motion this change starts begins at t, not at the next frame.
    coordinator_.dino()->scena()->avanza(t);
    FlagFigura f = coordinator_.flag();
    f[quale] = valore;
    coordinator_.aggiorna(f);
    // The change shows at the next frame, whatever its slot.
    ultima_ = QImage();
}

void Dino3DView::disegna(QPainter& p, const QRectF& scatola, double t) {
    const auto& dino = coordinator_.dino();
    dino->scena()->avanza(t);
    if (scatola.isEmpty()) return;
    const double rapporto = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize pixel(int(std::lround(scatola.width() * rapporto)),
                      int(std::lround(scatola.height() * rapporto)));
    const auto camera = dino->camera();
    if (!camera) return;
    const QRect parte = parteVisibile(p, scatola, pixel);
    if (parte.isEmpty()) return;
    const double fascia = std::floor(t * fotogrammiAlSecondo);
    if (ultima_.isNull() || fascia != fascia_ || ultima_.size() != pixel ||
        ultima_.devicePixelRatio() != rapporto || !parteDisegnata_.contains(parte)) {
        // Let go of the last image first: the rasteriser then draws into it again instead of
        // keeping a second one.
        ultima_ = QImage();
        ultima_ = rasterizzatore_.disegna(*dino->scena(), *camera, pixel, rapporto, parte);
        fascia_ = fascia;
        parteDisegnata_ = parte;
        ++immaginiDisegnate_;
    }
    if (ultima_.isNull()) return;
    disegnaAStrisce(p, scatola);
}

void Dino3DView::disegnaAStrisce(QPainter& p, const QRectF& scatola) const {
    // Qt's raster engine hands a fill of about a hundred spans or more to its thread pool, and
    // the image drawn into the box makes three a row (its two blended edges and its middle).
    // For an image this small, waking the pool costs more than the fill itself: drawn in bands
    // of rows, each a fill of its own, it stays on this thread. The image is drawn whole each
    // time, so each row comes out of the same spans as when it is drawn at once.
    const QRectF inDispositivo = p.deviceTransform().mapRect(scatola);
    if (p.deviceTransform().type() > QTransform::TxScale) {
        p.drawImage(scatola, ultima_);
        return;
    }
    const QRect area(
        QPoint(int(std::floor(inDispositivo.left())) - 1, int(std::floor(inDispositivo.top()))),
        QPoint(int(std::ceil(inDispositivo.right())), int(std::ceil(inDispositivo.bottom())) - 1));
    Strisce::disegnaAStrisce(p, area, righePerStriscia,
                             [this, &scatola](QPainter& q) { q.drawImage(scatola, ultima_); });
}

CreaFigura creaFigura3D(CaricaPersonaggio carica) {
    return
        [carica = std::move(carica)](const QString& personaggio) -> std::unique_ptr<FiguraScena> {
            return std::make_unique<Dino3DView>(personaggio, carica);
        };
}

}  // namespace ciarlino
