/*
 * Splits each timed change of a node into an unchanging description and a run that holds the
 * progress of one start. The static makers build descriptions, avvia makes a run, and repeated
 * calls of avanza push it on by the time given. The returned number steers everything: negative
 * means the run is not over, zero or more means it has ended with that much time unused. Sequences
 * and repeats feed that rest to the next run they start, so they can be nested in each other.
 */
#include "characters3d/azione.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "characters3d/nodo.h"

namespace ciarlino {
namespace {

// Progress of a timed run: how much of its duration has passed.
struct Tempo {
    double durata;
    double trascorso = 0;
    // Adds dt; returns the new fraction and the time left over past the end (−1 if not there).
    std::pair<double, double> avanza(double dt) {
        // A run must not be advanced again after its end, since trascorso would count the rest
        // already handed on a second time.
        trascorso += dt;
        // With durata 0.5, trascorso 0.4 and dt 0.3 the sum is 0.7, so the fraction is 1 and 0.2
        // is left over. Landing exactly on the end leaves 0, which still counts as ended.
        if (durata <= 0 || trascorso >= durata) return {1.0, trascorso - std::max(durata, 0.0)};
        return {trascorso / durata, -1.0};
    }
};

class EsecuzioneSposta final : public Esecuzione {
public:
    EsecuzioneSposta(QVector3D delta, double durata) : delta_(delta), tempo_{durata} {}
    double avanza(Nodo& nodo, double dt) override {
        auto [f, resto] = tempo_.avanza(dt);
        // Only the step of this advance is added, so moves of other actions add up.
        nodo.posizione += delta_ * float(f - fatto_);
        // Remembering the fraction already applied makes the steps add up to delta_ whatever the
        // frame times, as the last fraction is exactly 1.
        fatto_ = f;
        return resto;
    }

private:
    QVector3D delta_;
    Tempo tempo_;
    double fatto_ = 0;
};

// The angle b − a brought into (−π, π]: the shorter way from a to b.
double arcoBreve(double a, double b) {
    constexpr double giro = 2 * std::numbers::pi;
    // fmod leaves less than one full turn either way, so a single correction is enough. From 3 to
    // −3 the difference −6 becomes about 0.283, a small step forward across π.
    double d = std::fmod(b - a, giro);
    if (d > std::numbers::pi) d -= giro;
    if (d <= -std::numbers::pi) d += giro;
    return d;
}

// Unlike a move, this run writes absolute angles from a start frozen when it was made, so other
// changes to the angles meanwhile are overwritten. It may end a full turn away from the target:
// from 3 to −3 it stops at about 3.283, the same direction.
class EsecuzioneRuota final : public Esecuzione {
public:
    EsecuzioneRuota(const Nodo& nodo, QVector3D meta, double durata)
        : inizio_(nodo.angoliEulero), tempo_{durata} {
        arco_ = QVector3D(float(arcoBreve(inizio_.x(), meta.x())),
                          float(arcoBreve(inizio_.y(), meta.y())),
                          float(arcoBreve(inizio_.z(), meta.z())));
    }
    double avanza(Nodo& nodo, double dt) override {
        auto [f, resto] = tempo_.avanza(dt);
        nodo.angoliEulero = inizio_ + arco_ * float(f);
        return resto;
    }

private:
    QVector3D inizio_;
    QVector3D arco_;
    Tempo tempo_;
};

class EsecuzioneAttesa final : public Esecuzione {
public:
    explicit EsecuzioneAttesa(double durata) : tempo_{durata} {}
    double avanza(Nodo&, double dt) override { return tempo_.avanza(dt).second; }

private:
    Tempo tempo_;
};

// Hands back the whole dt, so in a sequence the next step begins within the same advance. An empty
// function is skipped.
class EsecuzioneBlocco final : public Esecuzione {
public:
    explicit EsecuzioneBlocco(const std::function<void(Nodo&)>& blocco) : blocco_(blocco) {}
    double avanza(Nodo& nodo, double dt) override {
        if (blocco_) blocco_(nodo);
        return dt;
    }

private:
    const std::function<void(Nodo&)>& blocco_;
};

class EsecuzioneSequenza final : public Esecuzione {
public:
    explicit EsecuzioneSequenza(const std::vector<std::shared_ptr<const Azione>>& passi)
        : passi_(passi) {}
    double avanza(Nodo& nodo, double dt) override {
        double resto = dt;
        while (indice_ < passi_.size()) {
            // Started only when its turn comes, so a rotation measures its arc from the angles the
            // earlier steps left.
            if (!corrente_) corrente_ = passi_[indice_]->avvia(nodo);
            resto = corrente_->avanza(nodo, resto);
            if (resto < 0) return -1;
            corrente_.reset();
            ++indice_;
            // The step just ended may have been a block that acted on the node, hence the question
            // before another step starts.
            if (nodo.azioneCorrenteFermata()) return -1;
        }
        return resto;
    }

private:
    const std::vector<std::shared_ptr<const Azione>>& passi_;
    std::size_t indice_ = 0;
    std::unique_ptr<Esecuzione> corrente_;
};

class EsecuzioneRipeti final : public Esecuzione {
public:
    explicit EsecuzioneRipeti(const Azione& azione) : azione_(azione) {}
    double avanza(Nodo& nodo, double dt) override {
        double resto = dt;
        for (;;) {
            if (!corrente_) corrente_ = azione_.avvia(nodo);
            // With rounds of 0.2 and dt 0.5 the rest goes 0.5, 0.3, 0.1, and the third round stays
            // open with 0.1 behind it.
            const double prima = resto;
            resto = corrente_->avanza(nodo, resto);
            if (resto < 0) return -1;
            corrente_.reset();
            if (nodo.azioneCorrenteFermata()) return -1;
            // A round that took no time would repeat without end within one advance.
            if (resto >= prima) return -1;
        }
    }

private:
    const Azione& azione_;
    std::unique_ptr<Esecuzione> corrente_;
};

class Sposta final : public Azione {
public:
    Sposta(QVector3D d, double t) : delta_(d), durata_(t) {}
    std::unique_ptr<Esecuzione> avvia(Nodo&) const override {
        return std::make_unique<EsecuzioneSposta>(delta_, durata_);
    }

private:
    QVector3D delta_;
    double durata_;
};

class Ruota final : public Azione {
public:
    Ruota(QVector3D a, double t) : angoli_(a), durata_(t) {}
    std::unique_ptr<Esecuzione> avvia(Nodo& nodo) const override {
        return std::make_unique<EsecuzioneRuota>(nodo, angoli_, durata_);
    }

private:
    QVector3D angoli_;
    double durata_;
};

class Sequenza final : public Azione {
public:
    explicit Sequenza(std::vector<std::shared_ptr<const Azione>> p) : passi_(std::move(p)) {}
    std::unique_ptr<Esecuzione> avvia(Nodo&) const override {
        return std::make_unique<EsecuzioneSequenza>(passi_);
    }

private:
    std::vector<std::shared_ptr<const Azione>> passi_;
};

class Ripeti final : public Azione {
public:
    explicit Ripeti(std::shared_ptr<const Azione> a) : azione_(std::move(a)) {}
    std::unique_ptr<Esecuzione> avvia(Nodo&) const override {
        return std::make_unique<EsecuzioneRipeti>(*azione_);
    }

private:
    std::shared_ptr<const Azione> azione_;
};

class Attesa final : public Azione {
public:
    Attesa(double durata, double margine, SorgenteCasuale casuale)
        : durata_(durata), margine_(margine), casuale_(std::move(casuale)) {}
    std::unique_ptr<Esecuzione> avvia(Nodo&) const override {
        double t = durata_;
        // With durata 3 and margine 2, a draw of 0 gives 2 and a draw of 0.75 gives 3.5. Without a
        // margin the source is not called, so the plain wait can pass an empty one.
        if (margine_ > 0) t += (casuale_() - 0.5) * margine_;
        return std::make_unique<EsecuzioneAttesa>(std::max(t, 0.0));
    }

private:
    double durata_;
    double margine_;
    SorgenteCasuale casuale_;
};

class Blocco final : public Azione {
public:
    explicit Blocco(std::function<void(Nodo&)> b) : blocco_(std::move(b)) {}
    std::unique_ptr<Esecuzione> avvia(Nodo&) const override {
        return std::make_unique<EsecuzioneBlocco>(blocco_);
    }

private:
    std::function<void(Nodo&)> blocco_;
};

// The fixed seed gives the same series of draws at each program start. Waits without a source of
// their own share this generator, which has no lock, so they must start on one thread.
double casualeDiProcesso() {
    static std::mt19937 generatore{20231};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generatore);
}

}  // namespace

// Runs refer to their action's data: the node keeps the action alive while its run lasts.

std::shared_ptr<const Azione> Azione::spostaDi(QVector3D delta, double durata) {
    return std::make_shared<Sposta>(delta, durata);
}

std::shared_ptr<const Azione> Azione::ruotaA(QVector3D angoli, double durata) {
    return std::make_shared<Ruota>(angoli, durata);
}

std::shared_ptr<const Azione> Azione::sequenza(std::vector<std::shared_ptr<const Azione>> passi) {
    Q_ASSERT(std::all_of(passi.begin(), passi.end(), [](const auto& p) { return bool(p); }));
    return std::make_shared<Sequenza>(std::move(passi));
}

std::shared_ptr<const Azione> Azione::ripetiPerSempre(std::shared_ptr<const Azione> azione) {
    Q_ASSERT(azione);
    return std::make_shared<Ripeti>(std::move(azione));
}

std::shared_ptr<const Azione> Azione::aspetta(double durata) {
    return std::make_shared<Attesa>(durata, 0.0, SorgenteCasuale{});
}

std::shared_ptr<const Azione> Azione::aspetta(double durata, double margine,
                                              SorgenteCasuale casuale) {
    if (!casuale) casuale = &casualeDiProcesso;
    return std::make_shared<Attesa>(durata, margine, std::move(casuale));
}

std::shared_ptr<const Azione> Azione::eseguiBlocco(std::function<void(Nodo&)> blocco) {
    return std::make_shared<Blocco>(std::move(blocco));
}

}  // namespace ciarlino
