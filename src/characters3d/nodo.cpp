#include "characters3d/nodo.h"

#include <algorithm>

namespace ciarlino {

std::shared_ptr<Nodo> Nodo::crea(std::shared_ptr<Geometria> geometria) {
    return std::make_shared<Nodo>(Chiave{}, std::move(geometria));
}

Nodo::Nodo(Chiave, std::shared_ptr<Geometria> g) : geometria(std::move(g)) {}

Nodo::~Nodo() {
    for (auto& f : figli_) f->genitore_ = nullptr;
}

void Nodo::aggiungiFiglio(std::shared_ptr<Nodo> figlio) {
    Q_ASSERT(figlio && figlio.get() != this);
    // Holds the child while it moves: its former parent may have been its only owner.
    figlio->rimuoviDalGenitore();
    figlio->genitore_ = this;
    // A subtree that was never advanced keeps time with its new parent from now on.
    if (tempo_ && !figlio->tempo_) figlio->impostaTempo(*tempo_);
    figli_.push_back(std::move(figlio));
}

void Nodo::rimuoviDalGenitore() {
    if (!genitore_) return;
    auto& fratelli = genitore_->figli_;
    genitore_ = nullptr;
    auto it = std::find_if(fratelli.begin(), fratelli.end(),
                           [this](const auto& f) { return f.get() == this; });
    if (it != fratelli.end()) {
        // The vector's own reference may be the last one: let it go after the erase.
        auto tieni = std::move(*it);
        fratelli.erase(it);
    }
}

std::shared_ptr<Nodo> Nodo::cerca(const QString& cercato) {
    if (nome == cercato) return shared_from_this();
    for (const auto& f : figli_)
        if (auto n = f->cerca(cercato)) return n;
    return nullptr;
}

std::shared_ptr<Nodo> Nodo::clona() const {
    auto copia = Nodo::crea(geometria);
    copia->nome = nome;
    copia->posizione = posizione;
    copia->scala = scala;
    copia->angoliEulero = angoliEulero;
    copia->pivot = pivot;
    copia->luce = luce;
    copia->camera = camera;
    for (const auto& f : figli_) copia->aggiungiFiglio(f->clona());
    return copia;
}

void Nodo::percorri(const std::function<void(Nodo&)>& visita) {
    visita(*this);
    for (const auto& f : figli_) f->percorri(visita);
}

QMatrix4x4 Nodo::trasformazione() const {
    QMatrix4x4 m;
    m.translate(posizione);
    // Rotations applied right to left: roll (z) first, then yaw (y), then pitch (x).
    constexpr float gradi = float(180.0 / 3.14159265358979323846);
    m.rotate(angoliEulero.x() * gradi, 1, 0, 0);
    m.rotate(angoliEulero.y() * gradi, 0, 1, 0);
    m.rotate(angoliEulero.z() * gradi, 0, 0, 1);
    m.scale(scala);
    return m * pivot.inverted();
}

QMatrix4x4 Nodo::trasformazioneMondo() const {
    QMatrix4x4 m = trasformazione();
    for (const Nodo* g = genitore_; g; g = g->genitore_) m = g->trasformazione() * m;
    return m;
}

void Nodo::esegui(std::shared_ptr<const Azione> azione) {
    aggiungiAzione(std::move(azione), std::nullopt);
}

void Nodo::esegui(std::shared_ptr<const Azione> azione, const QString& chiave) {
    rimuoviAzione(chiave);
    aggiungiAzione(std::move(azione), chiave);
}

void Nodo::aggiungiAzione(std::shared_ptr<const Azione> azione, std::optional<QString> chiave) {
    Q_ASSERT(azione);
    InCorso voce;
    voce.azione = std::move(azione);
    voce.chiave = std::move(chiave);
    // Started now when the node's time is known; otherwise at its first advance.
    if (tempo_) voce.esecuzione = voce.azione->avvia(*this);
    azioni_.push_back(std::move(voce));
}

void Nodo::rimuoviAzione(const QString& chiave) {
    // Only marked here: the action may be the one whose block is running right now.
    for (auto& a : azioni_)
        if (!a.finita && a.chiave == chiave) a.finita = true;
}

void Nodo::rimuoviTutteLeAzioni() {
    for (auto& a : azioni_) a.finita = true;
}

bool Nodo::haAzione(const QString& chiave) const {
    return std::any_of(azioni_.begin(), azioni_.end(),
                       [&](const InCorso& a) { return !a.finita && a.chiave == chiave; });
}

int Nodo::azioniInCorso() const {
    return int(
        std::count_if(azioni_.begin(), azioni_.end(), [](const InCorso& a) { return !a.finita; }));
}

void Nodo::impostaTempo(double t) {
    tempo_ = t;
    for (const auto& f : figli_)
        if (!f->tempo_) f->impostaTempo(t);
}

void Nodo::avanza(double t) {
    // A block run by an action may drop the last reference to this node or its children.
    auto tieni = shared_from_this();
    avanzaQui(t);
    auto figli = figli_;
    for (const auto& f : figli) f->avanza(t);
}

void Nodo::avanzaQui(double t) {
    const double dt = tempo_ ? std::max(0.0, t - *tempo_) : 0.0;
    tempo_ = std::max(t, tempo_.value_or(t));
    // Actions added by a block during this advance start now and wait for the next one;
    // the end iterator is fixed before the loop for that reason.
    const auto fine = azioni_.end();
    auto ultimo = azioni_.empty() ? fine : std::prev(fine);
    if (ultimo == fine) return;
    for (auto it = azioni_.begin();; ++it) {
        if (!it->finita) {
            if (!it->esecuzione) it->esecuzione = it->azione->avvia(*this);
            corrente_ = &*it;
            if (it->esecuzione->avanza(*this, dt) >= 0) it->finita = true;
            corrente_ = nullptr;
        }
        if (it == ultimo) break;
    }
    azioni_.remove_if([](const InCorso& a) { return a.finita; });
}

}  // namespace ciarlino
