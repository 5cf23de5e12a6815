#pragma once

#include <QImage>
#include <QString>

#include "comune/pianificatore.h"
#include "presentation/dino_scene.h"
#include "presentation/voce.h"

namespace ciarlino::test {

// One scene of the "dino" character in virtual time from `inizio`, with a voice that answers
// at once, already started; its steps run as `tempo()` is moved on.
class ScenaDiProva {
public:
    ScenaDiProva(double inizio, const QString& testo, bool grafica3D = false);
    Q_DISABLE_COPY_MOVE(ScenaDiProva)

    PianificatoreVirtuale& tempo() { return tempo_; }
    DinoScene& scena() { return scena_; }

private:
    PianificatoreVirtuale tempo_;
    Voce voce_;
    DinoScene scena_;
};

// The pixels two images of one 32-bit format differ in, exactly; more than all of them when
// their sizes or formats differ.
int pixelDiversi(const QImage& a, const QImage& b);

}  // namespace ciarlino::test
