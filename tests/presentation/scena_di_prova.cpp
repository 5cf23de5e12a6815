#include "scena_di_prova.h"

#include <memory>

#include "presentation/motore_simulato.h"

namespace ciarlino::test {
namespace {
AmbienteScena ambienteDi(PianificatoreVirtuale& tempo, Voce& voce) {
    AmbienteScena a;
    a.pianificatore = &tempo;
    a.orologio = tempo.orologio();
    a.voce = &voce;
    return a;
}
}  // namespace

ScenaDiProva::ScenaDiProva(double inizio, const QString& testo, bool grafica3D)
    : tempo_(inizio),
      voce_(std::make_unique<MotoreSimulato>(tempo_.orologio(), 0)),
      scena_(QStringLiteral("Giulia"), testo, QStringLiteral("dino"), grafica3D, false, [] {},
             ambienteDi(tempo_, voce_)) {
    scena_.avvia();
}

int pixelDiversi(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return a.width() * a.height() + 1;
    int diversi = 0;
    for (int r = 0; r < a.height(); ++r) {
        const auto* p = reinterpret_cast<const quint32*>(a.constScanLine(r));
        const auto* q = reinterpret_cast<const quint32*>(b.constScanLine(r));
        for (int c = 0; c < a.width(); ++c) diversi += p[c] != q[c];
    }
    return diversi;
}

}  // namespace ciarlino::test
