/*
 * Builds a dinosaur facing −x out of spheres, cones and capsules, and animates it by handing its
 * joint nodes to motions inherited from the base class. The nodes hang in a chain, root_ over
 * contenuto_ over corpo_, with head, arms, legs and tail below the body and the jaw below the
 * head. The constructor sets up shapes, lights and camera, while crea then starts the blinking and
 * the idle cycle. Walking, mouth, looking and leaving each act on different nodes, so one does not
 * replace another's rotation.
 */
#include "characters3d/dino_semplice.h"

#include <initializer_list>

namespace ciarlino {
namespace {

// `bianco` is the grey level of the highlight; the shininess stays at 0.3, so finishes differ in
// strength of shine, not in its spread.
std::shared_ptr<Materiale> blinn(double r, double g, double b, double bianco) {
    return Materiale::crea(QColor::fromRgbF(float(r), float(g), float(b)),
                           QColor::fromRgbF(float(bianco), float(bianco), float(bianco)), 0.3);
}

std::shared_ptr<Geometria> conMateriale(std::shared_ptr<Geometria> g,
                                        const std::shared_ptr<Materiale>& m) {
    g->impostaMateriali({m});
    return g;
}

std::shared_ptr<Geometria> sfera(double r, const std::shared_ptr<Materiale>& m) {
    auto g = Geometria::sfera(r);
    g->impostaSegmenti(48);
    return conMateriale(std::move(g), m);
}

// Cones here always end in a point on top.
std::shared_ptr<Geometria> punta(double raggioBase, double altezza,
                                 const std::shared_ptr<Materiale>& m) {
    return conMateriale(Geometria::cono(0, raggioBase, altezza), m);
}

// Many callers drop the returned node and leave it to its parent; a null `g` makes a bare joint.
std::shared_ptr<Nodo> figlio(const std::shared_ptr<Nodo>& genitore, std::shared_ptr<Geometria> g,
                             QVector3D posizione, QVector3D scala = {1, 1, 1}) {
    auto n = Nodo::crea(std::move(g));
    n->posizione = posizione;
    n->scala = scala;
    genitore->aggiungiFiglio(n);
    return n;
}

std::shared_ptr<Nodo> vuoto(const std::shared_ptr<Nodo>& genitore, QVector3D posizione) {
    return figlio(genitore, nullptr, posizione);
}

}  // namespace

std::shared_ptr<DinoSemplice> DinoSemplice::crea(std::uint32_t seme) {
    auto dino = std::make_shared<DinoSemplice>(Chiave{}, seme);
    // Both need the character's own reference, which exists only now.
    dino->avviaBattito();
    dino->impostaCamminando(false);
    return dino;
}

DinoSemplice::DinoSemplice(Chiave, std::uint32_t seme)
    : OssaturaPersonaggio(seme),
      corpo_(Nodo::crea()),
      testa_(Nodo::crea()),
      ganascia_(Nodo::crea()),
      coda_(Nodo::crea()) {
    costruisci();
    illumina({.ambiente = 520,
              .principale = 950,
              .punto = 350,
              .dovePunto = {4, 3, 8},
              .coloreRetro = QColor::fromRgbF(0.7f, 0.8f, 1.0f),
              .retro = 300,
              .doveRetro = {-4, 4, -4}});
    inquadra(2.0, 60, {0, 1.55f, 12});
}

void DinoSemplice::costruisci() {
    // One material object serves all shapes of its colour, so changing it later would change them
    // all.
    const auto pelle = blinn(0.36, 0.76, 0.46, 0.35);
    const auto piedi = blinn(0.27, 0.62, 0.38, 0.35);
    const auto pancia = blinn(1.0, 0.92, 0.68, 0.2);
    const auto spine = blinn(1.0, 0.62, 0.25, 0.35);
    const auto bianco = blinn(1.0, 1.0, 1.0, 0.8);
    const auto nero = blinn(0.05, 0.06, 0.09, 0.9);
    const auto guance = blinn(1.0, 0.55, 0.62, 0.1);
    const auto bocca = blinn(0.55, 0.1, 0.17, 0.1);
    const auto lingua = blinn(1.0, 0.45, 0.52, 0.1);

    scena_->radice()->aggiungiFiglio(root_);
    // The figure reaches from about −2.36 at the snout to 3.34 at the tail tip, with its middle
    // near 0.49. This shift puts that middle on the axis root_ turns about.
    contenuto_->posizione = {-0.5f, 0, 0};
    root_->aggiungiFiglio(contenuto_);
    corpo_->posizione = {0, 0, 0};
    contenuto_->aggiungiFiglio(corpo_);

    figlio(corpo_, sfera(1, pelle), {0.35f, 1.15f, 0}, {1.3f, 1, 1});
    figlio(corpo_, sfera(1, pancia), {0.2f, 1.0f, 0.3f}, {1.05f, 0.82f, 0.8f});
    // Each back spine's y is the body's surface at that x plus 0.35 of the cone's height: here
    // 2.12301 + 0.35 · 0.42 = 2.27001. Changing the body's size or place means working these out
    // again.
    figlio(corpo_, punta(0.2, 0.42, spine), {0.05f, 2.27001f, 0});
    figlio(corpo_, punta(0.2, 0.37, spine), {0.5f, 2.27282f, 0});
    figlio(corpo_, punta(0.2, 0.32, spine), {0.95f, 2.14912f, 0});
    figlio(corpo_, punta(0.2, 0.27, spine), {1.4f, 1.83410f, 0});

    testa_->posizione = {-0.6f, 1.7f, 0};
    corpo_->aggiungiFiglio(testa_);
    figlio(testa_, sfera(0.85, pelle), {-0.4f, 0.35f, 0}, {1.15f, 0.95f, 1.0f});
    figlio(testa_, sfera(0.5, pelle), {-1.18f, 0.2f, 0}, {1.15f, 0.78f, 0.92f});
    figlio(testa_, punta(0.17, 0.38, spine), {-0.4f, 1.2f, 0});
    figlio(testa_, punta(0.14, 0.32, spine), {0, 1.1f, 0});
    // Pairs: far side (z < 0) first.
    for (float lato : {-1.0f, 1.0f})
        figlio(testa_, sfera(0.045, piedi), {-1.7f, 0.27f, 0.17f * lato});
    for (float lato : {-1.0f, 1.0f})
        figlio(testa_, sfera(0.13, guance), {-0.6f, 0.18f, 0.8f * lato});
    for (float lato : {-1.0f, 1.0f}) {
        auto occhio = vuoto(testa_, {-0.81f, 0.7f, 0.59f * lato});
        figlio(occhio, sfera(0.26, bianco), {0, 0, 0});
        // The centre lies 0.15 from the white ball's, so with radius 0.14 it reaches 0.29 and
        // stands out past the white's 0.26.
        figlio(occhio, sfera(0.14, nero), {-0.07725f, 0.06615f, 0.11025f * lato});
        figlio(occhio, sfera(0.05, bianco), {-0.116775f, 0.185685f, 0.209475f * lato});
        occhi_.push_back(occhio);
    }

    // This node is the hinge: the jaw's shapes lie towards −x from it, so turning it swings their
    // front end.
    ganascia_->posizione = {-0.6f, -0.16f, 0};
    testa_->aggiungiFiglio(ganascia_);
    figlio(ganascia_, sfera(0.45, pelle), {-0.55f, -0.04f, 0}, {1.25f, 0.32f, 0.85f});
    figlio(ganascia_, sfera(0.4, bocca), {-0.55f, 0.1f, 0}, {1.1f, 0.15f, 0.7f});
    figlio(ganascia_, sfera(0.22, lingua), {-0.6f, 0.13f, 0}, {1.3f, 0.4f, 0.8f});

    for (float lato : {-1.0f, 1.0f}) {
        auto braccio = vuoto(corpo_, {-0.35f, 1.35f, 0.82f * lato});
        braccio->angoliEulero = {0, 0, -0.7f};
        figlio(braccio, conMateriale(Geometria::capsula(0.1, 0.5), pelle), {0, -0.22f, 0});
        figlio(braccio, sfera(0.12, pelle), {0, -0.5f, 0});
    }
    for (float lato : {-1.0f, 1.0f}) {
        auto gamba = vuoto(corpo_, {0.5f, 0.95f, 0.62f * lato});
        figlio(gamba, sfera(0.46, pelle), {0, -0.05f, 0}, {0.95f, 1.05f, 0.9f});
        figlio(gamba, conMateriale(Geometria::capsula(0.2, 0.6), pelle), {0, -0.45f, 0});
        // The sole ends at 0.95 − 0.78 − 0.28 · 0.55 = 0.016, just above y 0; the hip height and
        // these offsets must change together.
        figlio(gamba, sfera(0.28, piedi), {-0.2f, -0.78f, 0}, {1.5f, 0.55f, 1.0f});
        gambe_.push_back(gamba);
    }

    // The tail's shapes all lie towards +x from this node, so it swings from its root.
    coda_->posizione = {1.55f, 1.15f, 0};
    corpo_->aggiungiFiglio(coda_);
    figlio(coda_, sfera(0.6, pelle), {0.4f, -0.05f, 0});
    figlio(coda_, sfera(0.42, pelle), {0.9f, -0.12f, 0});
    figlio(coda_, sfera(0.28, pelle), {1.3f, -0.08f, 0});
    figlio(coda_, sfera(0.17, pelle), {1.62f, 0, 0});
    figlio(coda_, punta(0.14, 0.3, spine), {0.8f, 0.3f, 0});
    figlio(coda_, punta(0.11, 0.24, spine), {1.2f, 0.2f, 0});
}

void DinoSemplice::impostaCamminando(bool w) {
    dondola(*corpo_, w);
    scodinzola(*coda_, w);
    // The index follows the order of costruisci, 0 for the far leg and 1 for the near one, and is
    // what tells the legs apart.
    for (std::size_t i = 0; i < gambe_.size(); ++i) muoviGamba(*gambe_[i], int(i), w);
}

void DinoSemplice::impostaBoccaAperta(bool o) { muoviMascella(*ganascia_, o); }

void DinoSemplice::impostaGuarda(bool g) {
    // The target covers all three angles, so any tilt of the head about x or z also returns to 0
    // within the 0.25 seconds.
    testa_->esegui(Azione::ruotaA({0, g ? 0.45f : 0.0f, 0}, 0.25));
}

void DinoSemplice::impostaUscita(bool u) {
    // Turning root_ carries the whole figure, while the walk works on nodes below it and can go on
    // during the turn.
    root_->esegui(Azione::ruotaA({0, float(u ? angoloUscita : angolo), 0}, 0.2));
}

}  // namespace ciarlino
