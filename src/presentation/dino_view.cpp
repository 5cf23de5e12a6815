#include "presentation/dino_view.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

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

// A green body part: the vertical gradient across `scatola`, then the outline.
void sagoma(QPainter& p, const QPainterPath& forma, const QRectF& scatola) {
    QLinearGradient g(0, scatola.top(), 0, scatola.bottom());
    g.setColorAt(0, T::verdeChiaro);
    g.setColorAt(1, T::verdeMedio);
    p.fillPath(forma, g);
    // Qt measures the miter limit from the join point: 5 widths make a 10-width miter.
    QPen tratto(T::contorno, 2.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    tratto.setMiterLimit(5);
    p.strokePath(forma, tratto);
}

void spina(QPainter& p, const QRectF& r) {
    const QPainterPath forma = Triangle::percorso(r);
    p.fillPath(forma, T::arancio);
    p.strokePath(forma, QPen(T::arancioScuro, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
}

// The leg unit centred at (x, 122): leg on top, the foot below it shifted 6 left and 3 up;
// rotated about the middle of the unit's top edge.
void gamba(QPainter& p, double x, double angolo) {
    const QRectF unita = centrato(QPointF(x, 122), 36, 49);
    p.save();
    p.setTransform(rotazione(QPointF(unita.center().x(), unita.top()), angolo), true);
    const QRectF zampa(unita.center().x() - 12, unita.top(), 24, 36);
    sagoma(p, arrotondato(zampa, 10), zampa);
    const QRectF piede(unita.left() - 6, zampa.bottom() - 3, 36, 13);
    sagoma(p, capsula(piede), piede);
    p.restore();
}

void bocca(QPainter& p, const PosaDino& posa) {
    if (posa.boccaOpacita <= 0) return;
    const QRectF scatola = centrato(QPointF(36, 64), 38, 26);
    p.save();
    p.setOpacity(p.opacity() * posa.boccaOpacita);
    QTransform schiaccia;
    schiaccia.translate(scatola.center().x(), scatola.center().y());
    schiaccia.scale(1, posa.boccaScala);
    schiaccia.translate(-scatola.center().x(), -scatola.center().y());
    p.setTransform(schiaccia, true);
    const QPainterPath forma = arrotondato(scatola, 12);
    p.save();
    p.setClipPath(forma, Qt::IntersectClip);
    p.fillRect(scatola, T::internoBocca);
    const QRectF lingua(scatola.center().x() - 12, scatola.bottom() - 14 + 6, 24, 14);
    p.fillPath(ellisse(lingua), T::lingua);
    p.fillRect(QRectF(scatola.left(), scatola.top(), scatola.width(), 5), Qt::white);
    p.restore();
    p.strokePath(forma, QPen(T::contorno, 2));
    p.restore();
}

void occhio(QPainter& p, const PosaDino& posa) {
    const QPointF c(54, 38);
    p.save();
    if (posa.occhiChiusi) {
        QTransform chiudi;
        chiudi.translate(c.x(), c.y());
        chiudi.scale(1, 0.1);
        chiudi.translate(-c.x(), -c.y());
        p.setTransform(chiudi, true);
    }
    const QPainterPath bulbo = ellisse(centrato(c, 25, 25));
    p.fillPath(bulbo, Qt::white);
    p.strokePath(bulbo, QPen(T::contorno, 2));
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

void DinoView::disegna(QPainter& p, double t) const { disegnaPosa(p, posa(t)); }

void DinoView::disegnaPosa(QPainter& p, const PosaDino& posa) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, posa.sobbalzo);
    const QRectF tela(0, 0, larghezza, altezza);

    // 1. ground shadow
    p.fillPath(ellisse(centrato(QPointF(98, 146), 120, 10)), QColor(0, 0, 0, qRound(0.14 * 255)));

    // 2. tail, its gradient spanning the whole canvas
    p.save();
    p.setTransform(rotazione(QPointF(0.77 * larghezza, 0.61 * altezza), posa.coda), true);
    sagoma(p, Coda::percorso(), tela);
    p.restore();

    // 3. back leg
    gamba(p, 122, posa.gambaDietro);

    // 4. body: spikes behind it, the body, the belly and its stripes
    for (int i = 0; i < 5; ++i) {
        spina(p, centrato(QPointF(66 + 17 * i, 36 + 4 * std::abs(i - 2)), 15, 17));
    }
    const QRectF corpo = centrato(QPointF(100, 84), 114, 84);
    sagoma(p, ellisse(corpo), corpo);
    p.fillPath(ellisse(centrato(QPointF(92, 98), 66, 50)), T::pancia);
    QColor striscia = T::panciaScura;
    striscia.setAlphaF(0.7f);
    for (int i = 0; i < 3; ++i) {
        p.fillPath(capsula(centrato(QPointF(92, 90 + 8 * i), 44, 3)), striscia);
    }

    // 5. arm, rotated about the top of its box
    {
        const QRectF braccio = centrato(QPointF(64, 98), 13, 24);
        p.save();
        p.setTransform(rotazione(QPointF(braccio.center().x(), braccio.top()), posa.braccio), true);
        sagoma(p, capsula(braccio), braccio);
        p.restore();
    }

    // 6. front leg
    gamba(p, 90, posa.gambaDavanti);

    // 7. head
    for (const QPointF c : {QPointF(46, 17), QPointF(61, 16), QPointF(76, 17)}) {
        spina(p, centrato(c, 12, 13));
    }
    const QRectF testa = centrato(QPointF(50, 50), 92, 64);
    sagoma(p, arrotondato(testa, 30), testa);
    QColor guancia = T::rosa;
    guancia.setAlphaF(0.45f);
    p.fillPath(ellisse(centrato(QPointF(74, 60), 15, 15)), guancia);
    p.fillPath(ellisse(centrato(QPointF(12, 42), 5, 4)), T::contorno);
    if (posa.sorrisoOpacita > 0) {
        p.save();
        p.setOpacity(p.opacity() * posa.sorrisoOpacita);
        p.strokePath(Sorriso::percorso(),
                     QPen(T::contorno, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        p.restore();
    }
    bocca(p, posa);
    occhio(p, posa);

    p.restore();
}

}  // namespace ciarlino
