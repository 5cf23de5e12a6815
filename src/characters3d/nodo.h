#pragma once

#include <QMatrix4x4>
#include <QString>
#include <QVector3D>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "characters3d/azione.h"
#include "characters3d/camera.h"
#include "characters3d/geometria.h"
#include "characters3d/luce.h"

namespace ciarlino {

// One node of a scene: a transform, optional contents (geometry, light, camera), children and
// running actions. Nodes have identity and are always held by `std::shared_ptr`; a parent owns
// its children.
//
// Transform (relative to the parent): T(posizione) · R(angoliEulero) · S(scala) · pivot⁻¹,
// where R turns first about z (roll, angoliEulero.z), then about y (yaw, .y), then about x
// (pitch, .x), i.e. R = Rx · Ry · Rz.
class Nodo final : public std::enable_shared_from_this<Nodo> {
    struct Chiave {};

public:
    static std::shared_ptr<Nodo> crea(std::shared_ptr<Geometria> geometria = nullptr);
    Nodo(Chiave, std::shared_ptr<Geometria> geometria);
    ~Nodo();
    Q_DISABLE_COPY_MOVE(Nodo)

    QString nome;
    QVector3D posizione;
    QVector3D scala{1, 1, 1};
    QVector3D angoliEulero;  // radians: x pitch, y yaw, z roll
    QMatrix4x4 pivot;        // identity unless set
    std::shared_ptr<Geometria> geometria;
    std::shared_ptr<Luce> luce;
    std::shared_ptr<Camera> camera;

    // Children, in the order they were added.
    const std::vector<std::shared_ptr<Nodo>>& figli() const { return figli_; }
    // Appends `figlio`, taking it away from its former parent first.
    void aggiungiFiglio(std::shared_ptr<Nodo> figlio);
    void rimuoviDalGenitore();
    Nodo* genitore() const { return genitore_; }
    // The first node of the subtree (this one included) with that name, depth first.
    std::shared_ptr<Nodo> cerca(const QString& nome);

    // A copy of this node and its subtree: names, transforms and contents are copied, the
    // geometries, materials, lights and cameras are shared; actions are not copied.
    std::shared_ptr<Nodo> clona() const;

    // Calls `visita` on this node and every descendant, parents before children.
    void percorri(const std::function<void(Nodo&)>& visita);

    QMatrix4x4 trasformazione() const;       // relative to the parent
    QMatrix4x4 trasformazioneMondo() const;  // relative to the root

    // Runs an action beside the others.
    void esegui(std::shared_ptr<const Azione> azione);
    // Runs an action under a key, first removing the action running under that key.
    void esegui(std::shared_ptr<const Azione> azione, const QString& chiave);
    // Stops the action under that key; the node keeps the transform it has reached.
    void rimuoviAzione(const QString& chiave);
    void rimuoviTutteLeAzioni();
    bool haAzione(const QString& chiave) const;
    // How many actions run on this node (keyed or not).
    int azioniInCorso() const;

    // Advances every action of this node and of its subtree to time t (seconds, on any clock
    // that never goes back). An action started before the node's first advance starts at that
    // advance's t; one started later starts at the time of the last advance.
    void avanza(double t);
    std::optional<double> tempo() const { return tempo_; }
    // For composite actions: whether the action being advanced right now was removed (by a
    // block it ran), so that it takes no further step.
    bool azioneCorrenteFermata() const { return corrente_ && corrente_->finita; }

private:
    struct InCorso {
        std::shared_ptr<const Azione> azione;
        std::unique_ptr<Esecuzione> esecuzione;  // made when the action starts
        std::optional<QString> chiave;
        bool finita = false;
    };
    void avanzaQui(double t);
    void impostaTempo(double t);
    void aggiungiAzione(std::shared_ptr<const Azione> azione, std::optional<QString> chiave);

    std::vector<std::shared_ptr<Nodo>> figli_;
    Nodo* genitore_ = nullptr;
    std::list<InCorso> azioni_;
    std::optional<double> tempo_;
    const InCorso* corrente_ = nullptr;
};

}  // namespace ciarlino
