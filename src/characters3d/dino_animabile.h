#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "characters3d/nodo.h"
#include "characters3d/scena.h"

namespace ciarlino {

// A 3D character as the presentation drives it. Characters have identity and are shared as
// `std::shared_ptr<DinoAnimabile>`; their own timed callbacks hold them weakly and do nothing
// once they are gone. A character never calls back.
//
// A character is ready once made: idle, mouth closed, not looking, not leaving, blinking on
// its own. Its motions run as actions of its scene, so they move only as its owner advances
// the scene (`scena()->avanza(t)`); an operation's motion starts at the last time advanced to.
class DinoAnimabile {
public:
    virtual ~DinoAnimabile() = default;

    // The scene holding the character, its lights and its camera; clear background.
    virtual std::shared_ptr<Scena> scena() const = 0;
    // The node carrying the camera to see the character from (already in `scena`).
    virtual std::shared_ptr<Nodo> camera() const = 0;

    // true: the walk cycle; false: the idle cycle. Replaces the running cycle; the same value
    // again restarts it from its beginning.
    virtual void impostaCamminando(bool camminando) = 0;
    // Opens or closes the mouth; cheap, may interrupt a motion still running.
    virtual void impostaBoccaAperta(bool aperta) = 0;
    // true: turns the head towards the viewer; false: back to the walking pose.
    virtual void impostaGuarda(bool guarda) = 0;
    // true: turns the whole character about y to face the way out (π − 0.45); false: back to
    // facing the way in.
    virtual void impostaUscita(bool uscita) = 0;
};

// Makes the loaded character for a name, or nothing when it cannot be loaded.
using CaricaPersonaggio = std::function<std::shared_ptr<DinoAnimabile>(const QString& nome)>;

}  // namespace ciarlino
