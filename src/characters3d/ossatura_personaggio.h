#pragma once

#include <QColor>
#include <QVector3D>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "characters3d/azione.h"
#include "characters3d/dino_animabile.h"

namespace ciarlino {

// What the 3D characters have in common: a scene with a clear background holding the figure
// under `root`, four lights, the camera node and the node that runs the blink; the turn in and
// out; the eyes' blink with its seeded waits; and the timings of the bob, the tail's wag, the
// legs' steps and the jaw.
//
// A character builds its figure under `contenuto` (hung under `root`, which hangs in the scene),
// then lights and frames it with `illumina` and `inquadra`, in that order; its maker calls
// `avviaBattito` once the character has its shared owner.
class OssaturaPersonaggio : public DinoAnimabile,
                            public std::enable_shared_from_this<OssaturaPersonaggio> {
public:
    static constexpr double angolo = 0.45;                     // facing the way in
    static constexpr double angoloUscita = 2.691592653589793;  // π − 0.45

    ~OssaturaPersonaggio() override = default;
    Q_DISABLE_COPY_MOVE(OssaturaPersonaggio)

    std::shared_ptr<Scena> scena() const override { return scena_; }
    std::shared_ptr<Nodo> camera() const override { return camera_; }

    // The figure's common parts, for tests and tools.
    const std::shared_ptr<Nodo>& root() const { return root_; }
    const std::shared_ptr<Nodo>& contenuto() const { return contenuto_; }
    const std::shared_ptr<Nodo>& battito() const { return battito_; }
    const std::vector<std::shared_ptr<Nodo>>& occhi() const { return occhi_; }

protected:
    // The four lights: an even ambient, a warm key light from above left, a white point light
    // and a cool one behind; each colour at its intensity, the point lights at their places.
    struct Luci {
        double ambiente;
        double principale;
        double punto;
        QVector3D dovePunto;
        QColor coloreRetro;
        double retro;
        QVector3D doveRetro;
    };

    // `seme` seeds the blink's random waits, so two characters made alike move alike.
    explicit OssaturaPersonaggio(std::uint32_t seme);

    // Hangs the lights in the scene.
    void illumina(const Luci& luci);
    // Puts an orthographic camera of the given half height and far plane at `posizione`, then
    // turns `root` to face in and hangs the blink's node: the scene is complete.
    void inquadra(double scalaOrtografica, double zLontano, QVector3D posizione);
    // Starts blinking for ever, with waits of 2.8 s ± 1.6 s between blinks of 0.1 s. Needs
    // the character's shared owner; its steps hold the character weakly.
    void avviaBattito();

    // The body's bob: replaces the running one and starts from the rest position.
    static void dondola(Nodo& corpo, bool camminando);
    // A tail part's wag, replacing the running one.
    static void scodinzola(Nodo& coda, bool camminando);
    // A leg's step, in phase 0 or opposed; standing still brings the leg back straight.
    static void muoviGamba(Nodo& gamba, int fase, bool camminando);
    // The jaw opening or closing.
    static void muoviMascella(Nodo& mascella, bool aperta);
    // `andata` then `ritorno`, for ever.
    static std::shared_ptr<const Azione> avantiEIndietro(std::shared_ptr<const Azione> andata,
                                                         std::shared_ptr<const Azione> ritorno);

    std::shared_ptr<Scena> scena_;
    std::shared_ptr<Nodo> camera_;
    std::shared_ptr<Nodo> root_;
    std::shared_ptr<Nodo> contenuto_;
    std::shared_ptr<Nodo> battito_;
    std::vector<std::shared_ptr<Nodo>> occhi_;  // each scaled flat in y to blink

private:
    void impostaScalaOcchi(float y);

    std::mt19937 casuale_;
};

}  // namespace ciarlino
