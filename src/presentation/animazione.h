#pragma once

namespace ciarlino {

// How an animated value travels to its new value.
struct Curva {
    enum class Tipo { lineare, easeIn, easeOut, easeInOut, molla };

    Tipo tipo = Tipo::lineare;
    double durata = 0;       // seconds (eased curves)
    double risposta = 0;     // seconds: period of the undamped oscillation (spring)
    double smorzamento = 1;  // ratio to critical damping (spring)

    static Curva lineare(double durata) { return {Tipo::lineare, durata, 0, 1}; }
    // The common UI easings: cubic Béziers (0.42, 0, 1, 1), (0, 0, 0.58, 1), (0.42, 0, 0.58, 1).
    static Curva easeIn(double durata) { return {Tipo::easeIn, durata, 0, 1}; }
    static Curva easeOut(double durata) { return {Tipo::easeOut, durata, 0, 1}; }
    static Curva easeInOut(double durata) { return {Tipo::easeInOut, durata, 0, 1}; }
    // A damped spring (no blending with a previous animation).
    static Curva molla(double risposta, double smorzamento) {
        return {Tipo::molla, 0, risposta, smorzamento};
    }
};

// The progress (0 at the start, 1 at the end) of an eased curve after the fraction x of its
// duration, x clamped to [0, 1]. Linear is the identity.
double progressoCurva(Curva::Tipo tipo, double x);

// A number that moves from the value it shows to a new one along a curve, sampled at any time.
// Times are seconds on one clock, chosen by the owner. A new target given while an animation
// runs starts from the value shown at that moment (and, for a spring, keeps its velocity), so
// the value never jumps.
class ValoreAnimato final {
public:
    explicit ValoreAnimato(double iniziale = 0) : da_(iniziale), a_(iniziale) {}

    // Takes the value at once, without animation.
    void imposta(double valore);
    // Starts an animation at time t towards `verso`.
    void anima(double verso, double t, const Curva& curva);

    // The value shown at time t (before the animation's start: its starting value).
    double valore(double t) const;
    // The value it is heading for.
    double destinazione() const { return a_; }
    // Whether the value still moves at time t (a spring counts as settled once its swing
    // is below a thousandth of its travel).
    bool inMovimento(double t) const;

private:
    double velocita(double t) const;

    double da_;
    double a_;
    double inizio_ = 0;
    double v0_ = 0;  // starting velocity of a spring
    Curva curva_ = Curva::lineare(0);
};

}  // namespace ciarlino
