#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "characters3d/dino_animabile.h"

namespace ciarlino {

// The procedurally built dinosaur: a small green figure of spheres, cones and capsules with its
// own lights and an orthographic camera, needing no files. In its own frame −x is the snout,
// +x the tail, +y up and +z towards the viewer; `root` turns it about y to face in (0.45) or
// out (π − 0.45).
class DinoSemplice final : public DinoAnimabile, public std::enable_shared_from_this<DinoSemplice> {
    struct Chiave {};

public:
    // A ready character (idle, blinking). `seme` seeds its blink's random waits, so two
    // characters made with the same seed move alike.
    static std::shared_ptr<DinoSemplice> crea(std::uint32_t seme = 1);
    DinoSemplice(Chiave, std::uint32_t seme);
    Q_DISABLE_COPY_MOVE(DinoSemplice)

    std::shared_ptr<Scena> scena() const override { return scena_; }
    std::shared_ptr<Nodo> camera() const override { return camera_; }
    void impostaCamminando(bool camminando) override;
    void impostaBoccaAperta(bool aperta) override;
    void impostaGuarda(bool guarda) override;
    void impostaUscita(bool uscita) override;

    // The figure's parts, for tests and tools.
    const std::shared_ptr<Nodo>& root() const { return root_; }
    const std::shared_ptr<Nodo>& contenuto() const { return contenuto_; }
    const std::shared_ptr<Nodo>& corpo() const { return corpo_; }
    const std::shared_ptr<Nodo>& testa() const { return testa_; }
    const std::shared_ptr<Nodo>& ganascia() const { return ganascia_; }
    const std::shared_ptr<Nodo>& coda() const { return coda_; }
    const std::vector<std::shared_ptr<Nodo>>& gambe() const { return gambe_; }
    const std::vector<std::shared_ptr<Nodo>>& occhi() const { return occhi_; }
    const std::shared_ptr<Nodo>& battito() const { return battito_; }
    double angolo() const { return angolo_; }

    static constexpr double angoloUscita = 2.691592653589793;  // π − 0.45

private:
    void costruisci();
    void avviaBattito();
    void impostaScalaOcchi(double y);

    std::shared_ptr<Scena> scena_;
    std::shared_ptr<Nodo> camera_;
    std::shared_ptr<Nodo> root_;
    std::shared_ptr<Nodo> contenuto_;
    std::shared_ptr<Nodo> corpo_;
    std::shared_ptr<Nodo> testa_;
    std::shared_ptr<Nodo> ganascia_;
    std::shared_ptr<Nodo> coda_;
    std::vector<std::shared_ptr<Nodo>> gambe_;
    std::vector<std::shared_ptr<Nodo>> occhi_;
    std::shared_ptr<Nodo> battito_;
    double angolo_ = 0.45;
    std::mt19937 casuale_;
};

}  // namespace ciarlino
