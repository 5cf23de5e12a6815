#include "presentation/dino_view.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ciarlino {

namespace T = Tavolozza;

QPainterPath Triangle::percorso(const QRectF& r) {
    QPainterPath p;
    p.moveTo(r.center().x(), r.top());
    p.lineTo(r.bottomRight());
    p.lineTo(r.bottomLeft());
    p.closeSubpath();
    return p;
}

QPainterPath Coda::percorso() {
    QPainterPath p;
    p.moveTo(138, 72);
    p.quadTo(170, 78, 176, 46);
    p.quadTo(160, 98, 138, 112);
    p.closeSubpath();
    return p;
}

QPainterPath Sorriso::percorso() {
    QPainterPath p;
    p.moveTo(15, 62);
    p.quadTo(30, 74, 48, 66);
    return p;
}

namespace {

QRectF centrato(QPointF c, double w, double h) { return {c.x() - w / 2, c.y() - h / 2, w, h}; }

QPainterPath ellisse(const QRectF& r) {
    QPainterPath p;
    p.addEllipse(r);
    return p;
}

QPainterPath arrotondato(const QRectF& r, double raggio) {
    QPainterPath p;
    p.addRoundedRect(r, raggio, raggio);
    return p;
}

QPainterPath capsula(const QRectF& r) {
    const double raggio = std::min(r.width(), r.height()) / 2;
    return arrotondato(r, raggio);
}

// Rotation by `gradi` (clockwise on screen) about `perno`.
QTransform rotazione(QPointF perno, double gradi) {
    QTransform t;
    t.translate(perno.x(), perno.y());
    t.rotate(gradi);
    t.translate(-perno.x(), -perno.y());
    return t;
}

// A green body part: the shape filled with the vertical gradient across its box, its outline
// on top. Outlines are stroked once, here, and kept as filled areas: every frame only fills.
struct Sagoma {
    QPainterPath forma;
    QBrush riempimento;
    QPainterPath tratto;
};

QPainterPath contornoDi(const QPainterPath& forma, double larghezza, Qt::PenCapStyle estremi,
                        Qt::PenJoinStyle giunti) {
    QPainterPathStroker s;
    s.setWidth(larghezza);
    s.setCapStyle(estremi);
    s.setJoinStyle(giunti);
    // With SvgMiterJoin a miter longer than 10 line widths (from the inner to the outer corner)
    // is bevelled, not cut short: the tail's sharp tip ends blunt instead of in a thin needle.
    // Qt counts this limit in half widths from the join point, which is the same ratio.
    s.setMiterLimit(10);
    return s.createStroke(forma);
}

Sagoma sagoma(const QPainterPath& forma, const QRectF& scatola) {
    QLinearGradient g(0, scatola.top(), 0, scatola.bottom());
    g.setColorAt(0, T::verdeChiaro);
    g.setColorAt(1, T::verdeMedio);
    return {forma, QBrush(g), contornoDi(forma, 2.5, Qt::FlatCap, Qt::SvgMiterJoin)};
}

void dipingi(QPainter& p, const Sagoma& s) {
    p.fillPath(s.forma, s.riempimento);
    p.fillPath(s.tratto, T::contorno);
}

struct Spina {
    QPainterPath forma;
    QPainterPath tratto;
};

Spina spina(const QRectF& r) {
    const QPainterPath forma = Triangle::percorso(r);
    return {forma, contornoDi(forma, 1.5, Qt::FlatCap, Qt::RoundJoin)};
}

void dipingi(QPainter& p, const Spina& s) {
    p.fillPath(s.forma, T::arancio);
    p.fillPath(s.tratto, T::arancioScuro);
}

// Every shape of the figure in canvas coordinates, unrotated: made once per process.
struct Forme {
    QPainterPath ombra;
    Sagoma coda;
    // Leg unit, at the origin of its box's top centre; placed and rotated per frame.
    Sagoma zampa;
    Sagoma piede;
    Spina spineCorpo[5];
    Sagoma corpo;
    QPainterPath pancia;
    QPainterPath strisce;
    QRectF braccioScatola;
    Sagoma braccio;
    Spina spineTesta[3];
    Sagoma testa;
    QPainterPath guancia;
    QPainterPath narice;
    QPainterPath sorriso;
    // Mouth, in its own box.
    QRectF boccaScatola;
    QPainterPath boccaForma;
    QPainterPath boccaTratto;
    QPainterPath lingua;
    // Eye.
    QPainterPath bulbo;
    QPainterPath bulboTratto;

    Forme() {
        ombra = ellisse(centrato(QPointF(98, 146), 120, 10));
        coda = sagoma(Coda::percorso(), QRectF(0, 0, DinoView::larghezza, DinoView::altezza));
        const QRectF z(-12, 0, 24, 36);
        zampa = sagoma(arrotondato(z, 10), z);
        const QRectF pd(-18 - 6, 36 - 3, 36, 13);
        piede = sagoma(capsula(pd), pd);
        for (int i = 0; i < 5; ++i) {
            spineCorpo[i] = spina(centrato(QPointF(66 + 17 * i, 36 + 4 * std::abs(i - 2)), 15, 17));
        }
        const QRectF c = centrato(QPointF(100, 84), 114, 84);
        corpo = sagoma(ellisse(c), c);
        pancia = ellisse(centrato(QPointF(92, 98), 66, 50));
        for (int i = 0; i < 3; ++i)
            strisce.addPath(capsula(centrato(QPointF(92, 90 + 8 * i), 44, 3)));
        braccioScatola = centrato(QPointF(64, 98), 13, 24);
        braccio = sagoma(capsula(braccioScatola), braccioScatola);
        const QPointF centri[3] = {QPointF(46, 17), QPointF(61, 16), QPointF(76, 17)};
        for (int i = 0; i < 3; ++i) spineTesta[i] = spina(centrato(centri[i], 12, 13));
        const QRectF t = centrato(QPointF(50, 50), 92, 64);
        testa = sagoma(arrotondato(t, 30), t);
        guancia = ellisse(centrato(QPointF(74, 60), 15, 15));
        narice = ellisse(centrato(QPointF(12, 42), 5, 4));
        sorriso = contornoDi(Sorriso::percorso(), 2.5, Qt::RoundCap, Qt::SvgMiterJoin);
        boccaScatola = centrato(QPointF(36, 64), 38, 26);
        boccaForma = arrotondato(boccaScatola, 12);
        boccaTratto = contornoDi(boccaForma, 2, Qt::SquareCap, Qt::BevelJoin);
        lingua =
            ellisse(QRectF(boccaScatola.center().x() - 12, boccaScatola.bottom() - 14 + 6, 24, 14));
        bulbo = ellisse(centrato(QPointF(54, 38), 25, 25));
        bulboTratto = contornoDi(bulbo, 2, Qt::SquareCap, Qt::BevelJoin);
    }
};

const Forme& forme() {
    static const Forme f;
    return f;
}

void corpo(QPainter& p) {
    const Forme& f = forme();
    for (const Spina& s : f.spineCorpo) dipingi(p, s);
    dipingi(p, f.corpo);
    p.fillPath(f.pancia, T::pancia);
    QColor striscia = T::panciaScura;
    striscia.setAlphaF(0.7f);
    p.fillPath(f.strisce, striscia);
}

void testa(QPainter& p) {
    const Forme& f = forme();
    for (const Spina& s : f.spineTesta) dipingi(p, s);
    dipingi(p, f.testa);
    QColor guancia = T::rosa;
    guancia.setAlphaF(0.45f);
    p.fillPath(f.guancia, guancia);
    p.fillPath(f.narice, T::contorno);
}

// The body and the head only ever move with the bob, so at a given device scale they are drawn
// once into device-pixel images and then copied. The figure's origin is snapped to whole device
// pixels first, so a copied part lands on exactly the pixel grid it was drawn on and lines up
// with the parts still drawn as shapes.
struct Strato {
    QImage diritto;
    QImage specchiato;
    QRect area;  // device pixels, relative to the canvas origin (unmirrored)
};

struct Strati {
    double scala = 0;
    Strato corpo;
    Strato testa;
};

bool usaStrati = true;

Strato prepara(double scala, void (*disegno)(QPainter&)) {
    QRectF limiti;
    {
        // The parts' bounds, outlines included, in canvas coordinates.
        QPainterPath tutto;
        const Forme& f = forme();
        if (disegno == &corpo) {
            for (const Spina& s : f.spineCorpo) tutto.addPath(s.tratto);
            tutto.addPath(f.corpo.tratto);
        } else {
            for (const Spina& s : f.spineTesta) tutto.addPath(s.tratto);
            tutto.addPath(f.testa.tratto);
        }
        limiti = tutto.boundingRect().adjusted(-2, -2, 2, 2);
    }
    Strato s;
    s.area = QRect(QPoint(static_cast<int>(std::floor(limiti.left() * scala)),
                          static_cast<int>(std::floor(limiti.top() * scala))),
                   QPoint(static_cast<int>(std::ceil(limiti.right() * scala)) - 1,
                          static_cast<int>(std::ceil(limiti.bottom() * scala)) - 1));
    s.diritto = QImage(s.area.size(), QImage::Format_ARGB32_Premultiplied);
    s.diritto.fill(Qt::transparent);
    {
        QPainter p(&s.diritto);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-s.area.left(), -s.area.top());
        p.scale(scala, scala);
        disegno(p);
    }
    s.specchiato = s.diritto.mirrored(true, false);
    return s;
}

const Strati& stratiPer(double scala) {
    // Painting happens on the UI thread only; a few scales at most (flat figure, 3D stand-in,
    // one or two device pixel ratios).
    static std::vector<Strati> tenuti;
    for (const Strati& s : tenuti) {
        if (std::abs(s.scala - scala) < 1e-9) return s;
    }
    if (tenuti.size() >= 6) tenuti.erase(tenuti.begin());
    Strati nuovi;
    nuovi.scala = scala;
    nuovi.corpo = prepara(scala, &corpo);
    nuovi.testa = prepara(scala, &testa);
    tenuti.push_back(std::move(nuovi));
    return tenuti.back();
}

// Draws a kept part at the painter's (snapped) canvas origin, in device pixels.
void copia(QPainter& p, const Strato& s) {
    const QTransform d = p.deviceTransform();
    const QPointF o = d.map(QPointF(0, 0));
    const int ox = static_cast<int>(std::lround(o.x()));
    const int oy = static_cast<int>(std::lround(o.y()));
    const bool specchiato = d.m11() < 0;
    const QPoint dove = specchiato ? QPoint(ox - s.area.left() - s.area.width(), oy + s.area.top())
                                   : QPoint(ox + s.area.left(), oy + s.area.top());
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.save();
    p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    p.drawImage(dove, specchiato ? s.specchiato : s.diritto);
    p.restore();
}

// The leg unit centred at (x, 122): leg on top, the foot below it shifted 6 left and 3 up;
// rotated about the middle of the unit's top edge.
void gamba(QPainter& p, double x, double angolo) {
    const Forme& f = forme();
    p.save();
    p.translate(x, 122 - 49.0 / 2);
    p.rotate(angolo);
    dipingi(p, f.zampa);
    dipingi(p, f.piede);
    p.restore();
}

void bocca(QPainter& p, const PosaDino& posa) {
    if (posa.boccaOpacita <= 0) return;
    const Forme& f = forme();
    const QRectF& scatola = f.boccaScatola;
    p.save();
    p.setOpacity(p.opacity() * posa.boccaOpacita);
    p.translate(scatola.center().x(), scatola.center().y());
    p.scale(1, posa.boccaScala);
    p.translate(-scatola.center().x(), -scatola.center().y());
    p.save();
    p.setClipPath(f.boccaForma, Qt::IntersectClip);
    p.fillRect(scatola, T::internoBocca);
    p.fillPath(f.lingua, T::lingua);
    p.fillRect(QRectF(scatola.left(), scatola.top(), scatola.width(), 5), Qt::white);
    p.restore();
    p.fillPath(f.boccaTratto, T::contorno);
    p.restore();
}

void occhio(QPainter& p, const PosaDino& posa) {
    const Forme& f = forme();
    const QPointF c(54, 38);
    p.save();
    if (posa.occhiChiusi) {
        p.translate(c.x(), c.y());
        p.scale(1, 0.1);
        p.translate(-c.x(), -c.y());
    }
    p.fillPath(f.bulbo, Qt::white);
    p.fillPath(f.bulboTratto, T::contorno);
    p.fillPath(ellisse(centrato(c + posa.pupilla, 13, 13)), T::pupilla);
    p.fillPath(ellisse(centrato(c + posa.riflesso, 4.5, 4.5)), Qt::white);
    p.restore();
}

}  // namespace

PosaDino DinoView::posa(double t) const {
    PosaDino posa;
    const double b = camminando_ ? 20 * std::sin(15 * t) : 0;
    posa.gambaDietro = b;
    posa.gambaDavanti = -b;
    posa.braccio = 20 + 0.6 * -b;
    posa.sobbalzo = camminando_ ? -5 * std::abs(std::sin(15 * t)) : -1.5 * std::sin(2 * t);
    posa.coda = camminando_ ? 5 * std::sin(15 * t) : 5 * std::sin(3 * t);
    posa.occhiChiusi = std::fmod(std::fmod(t, 3.6) + 3.6, 3.6) < 0.12;
    const double m = std::clamp(bocca_, 0.0, 1.0);
    posa.boccaScala = 0.05 + 0.95 * m;
    posa.boccaOpacita = m;
    posa.sorrisoOpacita = std::clamp(sorriso_, 0.0, 1.0);
    const double g = guarda_;
    posa.pupilla = QPointF(-1 - 3 * g, 3 * g);
    posa.riflesso = posa.pupilla + QPointF(-2, -2);
    return posa;
}

void DinoView::impostaImmaginiTenute(bool si) { usaStrati = si; }

void DinoView::disegna(QPainter& p, double t) const { disegnaPosa(p, posa(t)); }

void DinoView::disegnaPosa(QPainter& p, const PosaDino& posa) {
    const Forme& f = forme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, posa.sobbalzo);

    // Under a plain scale (mirrored or not), snap the canvas origin to whole device pixels and
    // copy the kept body and head; under any other transform draw every shape.
    const Strati* strati = nullptr;
    const QTransform d = p.deviceTransform();
    if (d.type() <= QTransform::TxScale && d.m22() > 0 &&
        std::abs(std::abs(d.m11()) - d.m22()) < 1e-9 && usaStrati) {
        const QPointF o = d.map(QPointF(0, 0));
        p.translate((std::round(o.x()) - o.x()) / d.m11(), (std::round(o.y()) - o.y()) / d.m22());
        strati = &stratiPer(d.m22());
    }

    // 1. ground shadow
    p.fillPath(f.ombra, QColor(0, 0, 0, qRound(0.14 * 255)));

    // 2. tail, its gradient spanning the whole canvas
    p.save();
    p.setTransform(rotazione(QPointF(0.77 * larghezza, 0.61 * altezza), posa.coda), true);
    dipingi(p, f.coda);
    p.restore();

    // 3. back leg
    gamba(p, 122, posa.gambaDietro);

    // 4. body: spikes behind it, the body, the belly and its stripes
    if (strati)
        copia(p, strati->corpo);
    else
        corpo(p);

    // 5. arm, rotated about the top of its box
    p.save();
    p.setTransform(
        rotazione(QPointF(f.braccioScatola.center().x(), f.braccioScatola.top()), posa.braccio),
        true);
    dipingi(p, f.braccio);
    p.restore();

    // 6. front leg
    gamba(p, 90, posa.gambaDavanti);

    // 7. head
    if (strati)
        copia(p, strati->testa);
    else
        testa(p);
    if (posa.sorrisoOpacita > 0) {
        p.save();
        p.setOpacity(p.opacity() * posa.sorrisoOpacita);
        p.fillPath(f.sorriso, T::contorno);
        p.restore();
    }
    bocca(p, posa);
    occhio(p, posa);

    p.restore();
}

}  // namespace ciarlino
