/*
 * Computes the value of an animated number at a requested time from its starting value, target,
 * start time and curve. Nothing is advanced between samples: eased curves map elapsed time to a
 * fraction of the distance, while springs are evaluated in closed form from their starting
 * displacement and velocity. A new animation first samples the running one, so the two join
 * without a jump.
 */
#include "presentation/animazione.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace ciarlino {

namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2) {
    QEasingCurve curva(QEasingCurve::BezierSpline);
    curva.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curva;
}

// The curves are built once and then shared. The default branch serves easeInOut, since
// progressoCurva answers lineare and molla before coming here.
const QEasingCurve& curvaQt(Curva::Tipo tipo) {
    static const QEasingCurve entrata = bezier(0.42, 0, 1, 1);
    static const QEasingCurve uscita = bezier(0, 0, 0.58, 1);
    static const QEasingCurve entrambe = bezier(0.42, 0, 0.58, 1);
    switch (tipo) {
        case Curva::Tipo::easeIn:
            return entrata;
        case Curva::Tipo::easeOut:
            return uscita;
        default:
            return entrambe;
    }
}

// Displacement from the target and velocity of a damped spring after s seconds, started at
// displacement x0 with velocity v0.
struct StatoMolla {
    double x;
    double v;
};

// Solves x'' + 2 zeta w0 x' + w0² x = 0 exactly, so the sampling interval adds no error. Critical
// damping needs its own branch because wd and r2 - r1 would be zero divisors there.
StatoMolla molla(double risposta, double zeta, double x0, double v0, double s) {
    const double w0 = 2 * std::numbers::pi / std::max(risposta, 1e-6);
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        const double e = std::exp(-zeta * w0 * s);
        const double a = x0;
        const double b = (v0 + zeta * w0 * x0) / wd;
        const double c = std::cos(wd * s);
        const double sn = std::sin(wd * s);
        const double x = e * (a * c + b * sn);
        const double v = e * ((b * wd - zeta * w0 * a) * c - (a * wd + zeta * w0 * b) * sn);
        return {x, v};
    }
    if (zeta == 1) {
        const double e = std::exp(-w0 * s);
        const double b = v0 + w0 * x0;
        return {e * (x0 + b * s), e * (b - w0 * (x0 + b * s))};
    }
    const double r = std::sqrt(zeta * zeta - 1);
    const double r1 = -w0 * (zeta - r);
    const double r2 = -w0 * (zeta + r);
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    const double c1 = x0 - c2;
    return {c1 * std::exp(r1 * s) + c2 * std::exp(r2 * s),
            r1 * c1 * std::exp(r1 * s) + r2 * c2 * std::exp(r2 * s)};
}

}  // namespace

double progressoCurva(Curva::Tipo tipo, double x) {
    x = std::clamp(x, 0.0, 1.0);
    if (tipo == Curva::Tipo::lineare || tipo == Curva::Tipo::molla) return x;
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return curvaQt(tipo).valueForProgress(x);
}

// Equal ends make valore return this number at any time, whatever inizio_ still holds.
void ValoreAnimato::imposta(double valore) {
    da_ = a_ = valore;
    v0_ = 0;
    curva_ = Curva::lineare(0);
}

void ValoreAnimato::anima(double verso, double t, const Curva& curva) {
    // This and the velocity must be sampled while the fields still describe the old animation.
    const double attuale = valore(t);
    // A spring keeps the momentum of the motion it interrupts; eased curves start at rest.
    v0_ = curva.tipo == Curva::Tipo::molla ? velocita(t) : 0;
    da_ = attuale;
    a_ = verso;
    inizio_ = t;
    curva_ = curva;
}

double ValoreAnimato::valore(double t) const {
    const double s = t - inizio_;
    if (s <= 0) return da_;
    if (curva_.tipo == Curva::Tipo::molla) {
        return a_ + molla(curva_.risposta, curva_.smorzamento, da_ - a_, v0_, s).x;
    }
    // A zero duration ends here, before the division. Going linearly from 0 to 10 over 4 s, s = 1
    // gives 0 + 10 * 0.25 = 2.5.
    if (curva_.durata <= 0 || s >= curva_.durata) return a_;
    return da_ + (a_ - da_) * progressoCurva(curva_.tipo, s / curva_.durata);
}

double ValoreAnimato::velocita(double t) const {
    const double s = t - inizio_;
    if (s < 0) return 0;
    if (curva_.tipo == Curva::Tipo::molla) {
        return molla(curva_.risposta, curva_.smorzamento, da_ - a_, v0_, s).v;
    }
    return 0;
}

bool ValoreAnimato::inMovimento(double t) const {
    const double s = t - inizio_;
    if (s < 0) return da_ != a_;
    if (curva_.tipo != Curva::Tipo::molla) return s < curva_.durata && da_ != a_;
    // Speed over w0 is a length, so the sum below stays large while a swing crosses the target at
    // zero displacement. A travel of 1 settles at 0.001; the floor keeps the threshold above zero
    // when both ends coincide.
    const double corsa = std::max(std::abs(da_ - a_), 1e-9);
    const StatoMolla m = molla(curva_.risposta, curva_.smorzamento, da_ - a_, v0_, s);
    const double w0 = 2 * std::numbers::pi / std::max(curva_.risposta, 1e-6);
    return std::abs(m.x) + std::abs(m.v) / w0 > corsa * 1e-3;
}

}  // namespace ciarlino
