#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "characters3d/ossatura_personaggio.h"

namespace ciarlino {

// The procedurally built dinosaur: a small green figure of spheres, cones and capsules with its
// own lights and an orthographic camera, needing no files. In its own frame −x is the snout,
// +x the tail, +y up and +z towards the viewer; `root` turns it about y to face in (0.45) or
// out (π − 0.45).
class DinoSemplice final : public OssaturaPersonaggio {
    struct Chiave {};

public:
    // A ready character (idle, blinking). `seme` seeds its blink's random waits, so two
    // characters made with the same seed move alike.
    static std::shared_ptr<DinoSemplice> crea(std::uint32_t seme = 1);
    DinoSemplice(Chiave, std::uint32_t seme);
    Q_DISABLE_COPY_MOVE(DinoSemplice)

    void impostaCamminando(bool camminando) override;
    void impostaBoccaAperta(bool aperta) override;
    void impostaGuarda(bool guarda) override;
    void impostaUscita(bool uscita) override;

    // The figure's own parts, for tests and tools.
    const std::shared_ptr<Nodo>& corpo() const { return corpo_; }
    const std::shared_ptr<Nodo>& testa() const { return testa_; }
    const std::shared_ptr<Nodo>& ganascia() const { return ganascia_; }
    const std::shared_ptr<Nodo>& coda() const { return coda_; }
    const std::vector<std::shared_ptr<Nodo>>& gambe() const { return gambe_; }

private:
    void costruisci();

    std::shared_ptr<Nodo> corpo_;
    std::shared_ptr<Nodo> testa_;
    std::shared_ptr<Nodo> ganascia_;
    std::shared_ptr<Nodo> coda_;
    std::vector<std::shared_ptr<Nodo>> gambe_;
};

}  // namespace ciarlino
