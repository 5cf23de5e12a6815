#pragma once

#include <QVector3D>
#include <functional>
#include <memory>
#include <vector>

namespace ciarlino {

class Nodo;

// A uniform random number in [0, 1).
using SorgenteCasuale = std::function<double()>;

// One run of an action on one node. Made by `Azione::avvia` when the action starts.
class Esecuzione {
public:
    virtual ~Esecuzione() = default;
    // Advances the run by dt ≥ 0 seconds. Returns the part of dt left over when the run ended
    // within it (≥ 0), or a negative number while it goes on.
    virtual double avanza(Nodo& nodo, double dt) = 0;
};

// A timed change of a node, described once and run on any number of nodes (each run keeps its
// own progress). Actions are driven by the time passed to `Nodo::avanza`, never by a clock of
// their own; a sequence hands the time left over by one step on to the next, so a chain of
// steps keeps its nominal timing whatever the frame times.
class Azione {
public:
    virtual ~Azione() = default;

    // Moves the node by `delta` (relative) over `durata`, at constant speed. Moves of several
    // running actions add up.
    static std::shared_ptr<const Azione> spostaDi(QVector3D delta, double durata);
    // Turns the node's Euler angles to `angoli` (absolute) over `durata`, each angle along the
    // shorter way round from where it is when the action starts.
    static std::shared_ptr<const Azione> ruotaA(QVector3D angoli, double durata);
    // Runs the actions one after the other.
    static std::shared_ptr<const Azione> sequenza(std::vector<std::shared_ptr<const Azione>> passi);
    // Runs the action again and again, never ending. An action that takes no time runs once per
    // advance.
    static std::shared_ptr<const Azione> ripetiPerSempre(std::shared_ptr<const Azione> azione);
    // Does nothing for `durata`.
    static std::shared_ptr<const Azione> aspetta(double durata);
    // Does nothing for a time drawn anew at each run from [durata − margine/2,
    // durata + margine/2] (never below 0), with `casuale` (empty: a process-wide source).
    static std::shared_ptr<const Azione> aspetta(double durata, double margine,
                                                 SorgenteCasuale casuale = {});
    // Calls `blocco` once, taking no time. A block that refers to a character holds it weakly.
    static std::shared_ptr<const Azione> eseguiBlocco(std::function<void(Nodo&)> blocco);

    virtual std::unique_ptr<Esecuzione> avvia(Nodo& nodo) const = 0;
};

}  // namespace ciarlino
