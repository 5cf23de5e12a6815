#include "presentation/dino_scene.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "comune/caratteri.h"
#include "comune/gui/strisce.h"
#include "presentation/dino_view.h"
#include "presentation/sfocatura.h"
#include "presentation/voce.h"

namespace ciarlino {

namespace {

// The character's box with room for the bob, the ground shadow's blur and the snapping
// to pixels.
QRectF ingombroFigura(const QRectF& scatola) { return scatola.adjusted(-6, -8, 6, 8); }

// A spring never quite comes to rest: within a twentieth of a point of full size (and a
// thousandth of full opacity) the bubble's image is copied as it is, not resampled or
// blended with a constant alpha.
double scalaDisegnata(double scala) {
    return std::abs(scala - 1) * Fumetto::larghezza > 0.05 ? scala : 1;
}
double opacitaDisegnata(double opacita) { return opacita < 0.999 ? opacita : 1; }

// Copies the bubble's image with its top-left at `angolo` when drawing it there is a plain
// copy of its pixels: at rest (full size and opacity), with the device's scale equal to the
// image's own ratio and its corner on whole device pixels. Then the copy skips the smooth
// resampling that would only hand the same pixels to Qt's thread pool. False: nothing drawn.
bool copiaFumettoAPixelInteri(QPainter& p, QPointF angolo, const QImage& immagine, double scala,
                              double opacita) {
    const QTransform d = p.deviceTransform();
    const double dpr = immagine.devicePixelRatio();
    const QPointF inPixel = d.map(angolo);
    const QPoint intero(static_cast<int>(std::lround(inPixel.x())),
                        static_cast<int>(std::lround(inPixel.y())));
    if (!Strisce::attive() || scala != 1 || opacita != 1 || d.type() > QTransform::TxScale ||
        d.m11() != dpr || d.m22() != dpr || intero.x() != inPixel.x() || intero.y() != inPixel.y())
        return false;
    Strisce::copiaAPixelInteri(p, intero, immagine);
    return true;
}

}  // namespace

FlagFigura flagPerFase(Fase fase) {
    FlagFigura f;
    f.camminando = fase == Fase::entra || fase == Fase::esce;
    f.guarda = fase == Fase::guarda || fase == Fase::parla;
    f.uscita = fase == Fase::esce;
    return f;
}

DinoScene::DinoScene(QString titolo, QString testo, QString personaggio, bool grafica3D,
                     bool leggiAVoce, std::function<void()> alFine, AmbienteScena ambiente)
    : titolo_(std::move(titolo)),
      testo_(std::move(testo)),
      personaggio_(std::move(personaggio)),
      grafica3D_(grafica3D),
      leggiAVoce_(leggiAVoce),
      alFine_(std::move(alFine)),
      pianificatoreProprio_(ambiente.pianificatore ? nullptr : std::make_unique<PianificatoreQt>()),
      pianificatore_(ambiente.pianificatore ? ambiente.pianificatore : pianificatoreProprio_.get()),
      orologio_(ambiente.orologio ? std::move(ambiente.orologio) : orologioDiSistema()),
      voce_(ambiente.voce),
      registro_(std::move(ambiente.registro)),
      icona_(std::move(ambiente.icona)),
      lettura_(std::min(2.5 + 0.055 * static_cast<double>(caratteriPercepiti(testo_)), 9.0)) {
    if (grafica3D_) {
        if (ambiente.creaFigura3D) figura3D_ = ambiente.creaFigura3D(personaggio_);
        if (!figura3D_) figura3D_ = std::make_unique<FiguraPiatta>();
    }
}

DinoScene::~DinoScene() = default;

FlagFigura DinoScene::flag() const {
    FlagFigura f = flagPerFase(fase_);
    f.boccaAperta = boccaAperta_;
    return f;
}

void DinoScene::avvia() {
    if (avviata_) return;
    avviata_ = true;
    passo_ = adesso();
    entra();
}

double DinoScene::altezzaMassimaFumetto(double altezzaArea) const {
    const double cima = grafica3D_ ? yDino + 8 : yDino + 4;
    return altezzaArea - cima - margine;
}

void DinoScene::prepara(const QSizeF& area, double dpr) {
    const double massima = altezzaMassimaFumetto(area.height());
    if (!fumetto_ || massima != fumetto_->altezzaMassima())
        fumetto_ = std::make_unique<Fumetto>(titolo_, testo_, massima, icona_);
    fumetto_->prepara(dpr);
}

const Fumetto& DinoScene::fumetto() const {
    // Laid out when first needed: by prepara (bounded by the overlay) or, for a scene drawn
    // without one, as tall as a large screen allows.
    if (!fumetto_)
        fumetto_ = std::make_unique<Fumetto>(titolo_, testo_, altezzaMassimaFumetto(2160), icona_);
    return *fumetto_;
}

void DinoScene::attendi(double secondi, void (DinoScene::*poi)()) {
    // A timer fires a little late, never early: the step is timed at the moment it was
    // booked for, so what it starts does not depend on how late its call came.
    const double dovuto = adesso() + secondi;
    // Replacing the handle inside its own call is allowed; the previous one has fired.
    prossimo_ = pianificatore_->dopo(inNanosecondi(secondi), [this, poi, dovuto] {
        passo_ = std::min(adesso(), dovuto);
        (this->*poi)();
    });
}

void DinoScene::avvisaFigura() {
    if (!figura3D_) return;
    const FlagFigura f = flag();
    // A frame drawn between the booked moment and the late call has shown the figure at a
    // later time already: its time never goes back.
    const double t = std::max(passo_, ultimoFotogrammaFigura_);
    for (Segnale s : segnali) {
        if (f[s] != avvisati_[s]) figura3D_->cambia(s, f[s], t);
    }
    avvisati_ = f;
}

void DinoScene::impostaBocca(bool aperta, const Curva& curva) {
    const double t = passo_;
    boccaAperta_ = aperta;
    bocca_.anima(aperta ? 1 : 0, t, curva);
    boccaFigura_.anima(aperta ? 1 : 0, t, Curva::easeInOut(0.15));
    avvisaFigura();
}

void DinoScene::entra() {
    fase_ = Fase::entra;
    avanzamento_.anima(1, passo_, Curva::lineare(0.95));
    avvisaFigura();
    attendi(1.0, &DinoScene::guarda);
}

void DinoScene::guarda() {
    fase_ = Fase::guarda;
    sguardo_.anima(1, passo_, Curva::easeInOut(0.2));
    avvisaFigura();
    attendi(0.45, &DinoScene::parla);
}

void DinoScene::parla() {
    fase_ = Fase::parla;
    impostaBocca(true, Curva::easeOut(0.2));
    attendi(0.2, &DinoScene::mostraFumetto);
}

void DinoScene::mostraFumetto() {
    fumettoVisibile_ = true;
    mostraFumetto_.anima(1, passo_, Curva::molla(0.45, 0.6));
    cicli_ = 0;
    if (leggiAVoce_) {
        if (voce_) voce_->leggi(parlato_ ? *parlato_ : titolo_ + QStringLiteral(". ") + testo_);
        inizioVoce_ = passo_;
        attendi(0.4, &DinoScene::cicloVoce);
    } else {
        cicloTesto();
    }
}

void DinoScene::cicloVoce() {
    const bool parlando = voce_ && voce_->staParlando();
    if (parlando) {
        // A voice that never answers must not hold the scene: the speech could not take
        // longer than this.
        const double trascorso = passo_ - inizioVoce_;
        const bool maiIniziata = !voce_->haIniziato() && trascorso >= attesaInizioVoce;
        if (maiIniziata || trascorso > lettura_ + oltreLaLettura) {
            if (registro_ && voce_->primoSilenzio())
                registro_(
                    QStringLiteral("voce: nessuna risposta in tempo, la scena prosegue "
                                   "senza voce"));
            if (maiIniziata) {
                cicli_ = 0;
                cicloTesto();
                return;
            }
            impostaBocca(false, Curva::easeInOut(0.2));
            attendi(1.0, &DinoScene::nascondiFumetto);
            return;
        }
    }
    if (cicli_ < massimoCicliVoce && parlando) {
        ++cicli_;
        cicliVoce_ = cicli_;
        impostaBocca(false, Curva::easeInOut(0.09));
        attendi(0.10, &DinoScene::riapriVoce);
        return;
    }
    impostaBocca(false, Curva::easeInOut(0.2));
    attendi(1.0, &DinoScene::nascondiFumetto);
}

void DinoScene::riapriVoce() {
    impostaBocca(true, Curva::easeInOut(0.09));
    attendi(0.14, &DinoScene::cicloVoce);
}

void DinoScene::cicloTesto() {
    if (cicli_ < 4) {
        ++cicli_;
        impostaBocca(false, Curva::easeInOut(0.09));
        attendi(0.10, &DinoScene::riapriTesto);
        return;
    }
    impostaBocca(false, Curva::easeInOut(0.2));
    attendi(lettura_, &DinoScene::nascondiFumetto);
}

void DinoScene::riapriTesto() {
    impostaBocca(true, Curva::easeInOut(0.09));
    attendi(0.12, &DinoScene::cicloTesto);
}

void DinoScene::nascondiFumetto() {
    letta_ = true;
    fumettoVisibile_ = false;
    mostraFumetto_.anima(0, passo_, Curva::easeIn(0.2));
    attendi(0.25, &DinoScene::esce);
}

void DinoScene::esce() {
    fase_ = Fase::esce;
    const double t = passo_;
    sguardo_.anima(0, t, Curva::easeInOut(0.2));
    avanzamento_.anima(0, t, Curva::lineare(0.85));
    avvisaFigura();
    attendi(0.95, &DinoScene::fine);
}

void DinoScene::fine() {
    finita_ = true;
    // The callback may destroy this scene: keep what it needs, touch nothing afterwards.
    const std::function<void()> alFine = alFine_;
    if (alFine) alFine();
}

DinoScene::Disposizione DinoScene::disposizione(double W, double t) const {
    Disposizione d;
    const QSizeF box = grafica3D_ ? QSizeF(250 * scala3D, 170 * scala3D)
                                  : QSizeF(DinoView::larghezza * scala, DinoView::altezza * scala);
    const double riposo = W - box.width() - margine;
    const double partenza = W + 20;
    const double x = partenza + (riposo - partenza) * avanzamento_.valore(t);
    d.scatola = QRectF(QPointF(x, yDino), box);
    d.specchiata = !grafica3D_ && fase_ == Fase::esce;

    const QPointF angolo = grafica3D_ ? QPointF(riposo - larghezzaFumetto - 8, yDino + 8)
                                      : QPointF(riposo - larghezzaFumetto - 12, yDino + 4);
    d.fumetto = QRectF(angolo, fumetto().dimensione());
    d.ancora = angolo + QPointF(fumetto().dimensione().width(), 0.4 * fumetto().altezza());
    const double v = mostraFumetto_.valore(t);
    d.scalaFumetto = 0.05 + 0.95 * v;
    d.opacitaFumetto = std::clamp(v, 0.0, 1.0);
    return d;
}

QRectF DinoScene::ingombro(const QSizeF& area, double t) const {
    const Disposizione d = disposizione(area.width(), t);
    QRectF r = ingombroFigura(d.scatola);
    if (d.opacitaFumetto > 0) {
        const double b = Fumetto::bordoImmagine;
        QRectF f = d.fumetto.adjusted(-b, -b, b, b);
        QTransform s;
        s.translate(d.ancora.x(), d.ancora.y());
        s.scale(d.scalaFumetto, d.scalaFumetto);
        s.translate(-d.ancora.x(), -d.ancora.y());
        r = r.united(s.mapRect(f));
    }
    return r.intersected(QRectF(QPointF(0, 0), area));
}

QRectF DinoScene::ingombroMassimo(const QSizeF& area) const {
    // The box from where it rests to beyond the right edge, where it comes from and
    // goes to, and the bubble at the largest size its spring overshoots to (the
    // spring's damping of 0.6 overshoots by less than a tenth).
    const Disposizione d = disposizione(area.width(), 0);
    QRectF scatola = d.scatola;
    scatola.moveLeft(area.width() - scatola.width() - margine);
    scatola.setRight(area.width() + 20 + scatola.width());
    const double b = Fumetto::bordoImmagine;
    QTransform s;
    s.translate(d.ancora.x(), d.ancora.y());
    s.scale(1.1, 1.1);
    s.translate(-d.ancora.x(), -d.ancora.y());
    const QRectF r = ingombroFigura(scatola).united(s.mapRect(d.fumetto.adjusted(-b, -b, b, b)));
    return r.intersected(QRectF(QPointF(0, 0), area));
}

DinoScene::Copertura DinoScene::copertura(const QSizeF& area, double t) {
    const Disposizione d = disposizione(area.width(), t);
    Copertura c;
    c.coperta = ingombro(area, t);
    const QRectF figura = ingombroFigura(d.scatola).intersected(QRectF(QPointF(0, 0), area));
    const double scala = scalaDisegnata(d.scalaFumetto);
    const double opacita = opacitaDisegnata(d.opacitaFumetto);
    const bool fumettoFermo = scala == scalaFumettoPrima_ && opacita == opacitaFumettoPrima_;
    const std::array<QRectF, 2> cambiate = fumettoFermo && !copertaPrima_.isEmpty()
                                               ? std::array{figura, figuraPrima_}
                                               : std::array{c.coperta, copertaPrima_};
    for (const QRectF& r : cambiate)
        if (!r.isEmpty()) c.cambiate.push_back(r);
    c.ferma = fumettoFermo && d.scatola.topLeft() == posizionePrima_;
    copertaPrima_ = c.coperta;
    figuraPrima_ = figura;
    posizionePrima_ = d.scatola.topLeft();
    scalaFumettoPrima_ = scala;
    opacitaFumettoPrima_ = opacita;
    return c;
}

PosaDino DinoScene::posaPiatta(double t) const {
    const FlagFigura f = flag();
    return DinoView(f.camminando, boccaFigura_.valore(t), sguardo_.valore(t), 1 - bocca_.valore(t))
        .posa(t - DinoView::epoca2001);
}

void DinoScene::disegnaOmbra3D(QPainter& p, const QRectF& scatola) {
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSizeF ellisse(250 * scala3D * 0.62, 7);
    const double bordo = 6;  // room for the blur
    const QImage* ombra = nullptr;
    for (const QImage& img : ombra3D_) {
        if (img.devicePixelRatio() == dpr) ombra = &img;
    }
    if (!ombra) {
        const QSizeF logico(ellisse.width() + 2 * bordo, ellisse.height() + 2 * bordo);
        QImage maschera((logico * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        maschera.fill(Qt::transparent);
        {
            QPainter m(&maschera);
            m.setRenderHint(QPainter::Antialiasing);
            m.scale(dpr, dpr);
            m.setPen(Qt::NoPen);
            m.setBrush(Qt::black);
            m.drawEllipse(QRectF(QPointF(bordo, bordo), ellisse));
        }
        QImage sfocata = sfocaOmbra(maschera, 1.5 * dpr);
        sfocata.setDevicePixelRatio(dpr);
        if (ombra3D_.size() >= 3) ombra3D_.erase(ombra3D_.begin());
        ombra3D_.push_back(std::move(sfocata));
        ombra = &ombra3D_.back();
    }
    const QPointF angolo(scatola.center().x() - ellisse.width() / 2 - bordo,
                         scatola.bottom() - 1 - ellisse.height() - bordo);
    p.save();
    p.setOpacity(p.opacity() * 0.22);
    p.drawImage(angolo, *ombra);
    p.restore();
}

void DinoScene::disegna(QPainter& p, const QSizeF& area) { disegna(p, area, adesso()); }

void DinoScene::disegna(QPainter& p, const QSizeF& area, double t) {
    const Disposizione d = disposizione(area.width(), t);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // The character (wholly outside the overlay before the start and after the end).
    if (d.scatola.left() < area.width()) {
        if (grafica3D_) {
            disegnaOmbra3D(p, d.scatola);
            ultimoFotogrammaFigura_ = std::max(ultimoFotogrammaFigura_, t);
            figura3D_->disegna(p, d.scatola, t);
        } else {
            p.save();
            p.translate(d.scatola.topLeft());
            if (d.specchiata) {
                p.translate(d.scatola.width() / 2, 0);
                p.scale(-1, 1);
                p.translate(-d.scatola.width() / 2, 0);
            }
            p.scale(scala, scala);
            DinoView::disegnaPosa(p, posaPiatta(t));
            p.restore();
        }
    }

    // The bubble: a finished image, moved, scaled about its anchor and faded.
    if (d.opacitaFumetto > 0) {
        const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QImage& immagine = fumetto().immagine(dpr);
        p.save();
        const double scala = scalaDisegnata(d.scalaFumetto);
        if (scala != 1) {
            p.translate(d.ancora);
            p.scale(scala, scala);
            p.translate(-d.ancora);
        }
        const double opacita = opacitaDisegnata(d.opacitaFumetto);
        if (opacita != 1) p.setOpacity(p.opacity() * opacita);
        const double b = Fumetto::bordoImmagine;
        const QPointF angolo = d.fumetto.topLeft() - QPointF(b, b);
        if (!copiaFumettoAPixelInteri(p, angolo, immagine, scala, opacita))
            p.drawImage(angolo, immagine);
        p.restore();
    }
    p.restore();
}

}  // namespace ciarlino
