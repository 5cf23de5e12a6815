#pragma once

#include <QString>
#include <QStringList>
#include <limits>
#include <vector>

#include "comune/orologio.h"
#include "presentation/voce.h"

namespace ciarlino::test {

// A speech engine that "speaks" for a set time of an injected clock after each text, and
// records what it was asked.
class MotoreFinto final : public MotoreVoce {
public:
    struct Chiamata {
        double t;
        QString cosa;  // "ferma" or the text
        QStringList lingue;
        double tono = 0;
    };

    // durata: how long each text is spoken (infinity: forever; 0: never speaks).
    MotoreFinto(Orologio orologio, double durata)
        : orologio_(std::move(orologio)), durata_(durata) {}

    void ferma() override {
        chiamate.push_back({orologio_(), QStringLiteral("ferma"), {}, 0});
        fine_ = -std::numeric_limits<double>::infinity();
    }
    void parla(const QString& testo, const QStringList& lingue, double tono) override {
        chiamate.push_back({orologio_(), testo, lingue, tono});
        fine_ = orologio_() + durata_;
    }
    bool staParlando() const override {
        ++domande;
        return durata_ > 0 && orologio_() < fine_;
    }

    std::vector<Chiamata> chiamate;
    mutable int domande = 0;

private:
    Orologio orologio_;
    double durata_;
    double fine_ = -std::numeric_limits<double>::infinity();
};

}  // namespace ciarlino::test
