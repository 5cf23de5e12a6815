/*
 * Assembles an animated character from a loaded template and drives its motions. `crea` loads the
 * template, has the constructor build the whole figure, then starts the blink and the idle motion.
 * Building sets the bounds first, since centring and framing read them, then hangs clones of the
 * parts and sorts the moving ones by role. Later state changes go through those sorted parts and
 * run actions under a key for each kind of motion; looking and leaving also share one choice of
 * heading for `root`.
 */
#include "characters3d/personaggio_modello.h"
#include "comune/scrittore.h"

#include <algorithm>

namespace ciarlino {
namespace {

QMatrix4x4 traslazione(const std::array<double, 3>& p) {
    QMatrix4x4 m;
    m.translate(float(p[0]), float(p[1]), float(p[2]));
    return m;
}

QVector3D vettore(const std::array<double, 3>& p) {
    return {float(p[0]), float(p[1]), float(p[2])};
}

// Keys the actions run under. A swing repeats for ever, so the walk and flop keys also serve to
// remove the running one before the next starts.
const QString chiaveWalk = QStringLiteral("walk");
const QString chiaveFlop = QStringLiteral("flop");
const QString chiaveSguardo = QStringLiteral("sguardo");
const QString chiaveDirezione = QStringLiteral("direzione");

}  // namespace

std::shared_ptr<PersonaggioModello> PersonaggioModello::crea(const QString& nome,
                                                             CaricatorePersonaggi& caricatore,
                                                             std::uint32_t seme) {
    auto modello = caricatore.carica(nome);
    if (!modello) return nullptr;
    // `make_shared` needs a public constructor; the private `Chiave` argument still keeps outside
    // code from naming the tag, so characters are made here, where the steps below follow.
    auto p = std::make_shared<PersonaggioModello>(Chiave{}, nome, std::move(modello),
                                                  caricatore.registro(), seme);
    // The blink's steps hold the character weakly, which needs the shared owner made first.
    p->avviaBattito();
    p->impostaCamminando(false);
    return p;
}

std::shared_ptr<DinoAnimabile> caricaPersonaggioModello(const QString& nome) {
    return PersonaggioModello::crea(nome);
}

PersonaggioModello::PersonaggioModello(Chiave, const QString& nome,
                                       std::shared_ptr<const PersonaggioCaricato> modello,
                                       const Scrittore& registro, std::uint32_t seme)
    : OssaturaPersonaggio(seme), gruppo_(Nodo::crea()) {
    // The decoder guarantees at least two numbers in each corner.
    minimo_ = modello->dati.min;
    massimo_ = modello->dati.max;
    // Comes before the listing, which counts the parts sorted here, and before the framing, which
    // expects the figure to be hung.
    monta(*modello);
    elencaArticolazioni(nome, registro);
    illuminaEInquadra();
}

// Copies of the template's parts, each about its own pivot, in the head group or the body
// group; the figure's width centred on the axis `root` turns about.
void PersonaggioModello::monta(const PersonaggioCaricato& modello) {
    const DatiPersonaggio& dati = modello.dati;
    auto corpo = Nodo::crea();
    auto testa = Nodo::crea();
    for (const DatiParte& p : dati.parti) {
        const auto it = modello.nodi.find(p.file);
        // A part whose file has no loaded node is left out and the rest of the figure is still
        // built.
        if (it == modello.nodi.end()) continue;
        auto n = it->second->clona();
        // The same point is pivot and position, so the two shifts cancel at rest: the part stays
        // where it was modelled and turns about that point. A part without one keeps what its
        // clone has.
        if (p.perno) {
            n->pivot = traslazione(*p.perno);
            n->posizione = vettore(*p.perno);
        }
        // Must come before the next line, which moves `n` away.
        assegnaRuolo(p, n);
        (p.gruppo == QLatin1String("testa") ? testa : corpo)->aggiungiFiglio(std::move(n));
    }
    testa->pivot = traslazione(dati.testaPerno);
    testa->posizione = vettore(dati.testaPerno);
    // The head hangs inside the body group, so the bob of `gruppo_` carries both.
    corpo->aggiungiFiglio(testa);
    testa_ = testa;

    gruppo_->aggiungiFiglio(corpo);
    contenuto_->aggiungiFiglio(gruppo_);
    // Shifts the middle of the width to x = 0: bounds from −1 to 3 give −1.
    contenuto_->posizione = {float(-(minimo_[0] + massimo_[0]) / 2), 0, 0};
    root_->aggiungiFiglio(contenuto_);
    scena_->radice()->aggiungiFiglio(root_);
}

// A moving part by its role; parts of other roles only stand.
void PersonaggioModello::assegnaRuolo(const DatiParte& p, const std::shared_ptr<Nodo>& n) {
    // One jaw and one mouth are held, the last part with the role taking the place; the other
    // roles gather in lists. Eyes go to the base's list, which its blink uses.
    if (p.ruolo == QLatin1String("mascella")) {
        mascella_ = n;
    } else if (p.ruolo == QLatin1String("bocca")) {
        bocca_ = n;
        n->scala = {1, 0.15f, 1};  // closed
    } else if (p.ruolo == QLatin1String("coda")) {
        codaNodi_.push_back(n);
    } else if (p.ruolo == QLatin1String("gamba")) {
        gambe_.emplace_back(n, p.fase);
    } else if (p.ruolo == QLatin1String("braccio")) {
        braccia_.emplace_back(n, p.fase);
    } else if (p.ruolo == QLatin1String("orecchio")) {
        orecchie_.emplace_back(n, p.fase);
    } else if (p.ruolo == QLatin1String("occhio")) {
        occhi_.push_back(n);
    }
}

void PersonaggioModello::elencaArticolazioni(const QString& nome, const Scrittore& registro) const {
    if (!registro) return;
    const auto vero = testoBooleano;
    registro(QStringLiteral("articolazioni ") + nome + QStringLiteral(": testa=") +
             vero(testa_ != nullptr) + QStringLiteral(" mascella=") + vero(mascella_ != nullptr) +
             QStringLiteral(" bocca=") + vero(bocca_ != nullptr) + QStringLiteral(" coda=") +
             QString::number(codaNodi_.size()) + QStringLiteral(" gambe=") +
             QString::number(gambe_.size()) + QStringLiteral(" braccia=") +
             QString::number(braccia_.size()) + QStringLiteral(" orecchie=") +
             QString::number(orecchie_.size()) + QStringLiteral(" occhi=") +
             QString::number(occhi_.size()));
}

// The visible height is the figure's plus 4 % above and below, never below 0.54.
void PersonaggioModello::illuminaEInquadra() {
    illumina({.ambiente = 560,
              .principale = 900,
              .punto = 380,
              .dovePunto = {5, 3, 9},
              .coloreRetro = QColor::fromRgbF(0.75f, 0.85f, 1.0f),
              .retro = 320,
              .doveRetro = {-5, 5, -5}});
    // Half the visible height: a figure 4 high gives 4 × 0.5 × 1.08 = 2.16, while one 0.2 high
    // counts as 0.5 and gives 0.27. The camera sits at the figure's middle height.
    inquadra(std::max(massimo_[1] - minimo_[1], 0.5) * 0.5 * 1.08, 80,
             {0, float((minimo_[1] + massimo_[1]) / 2), 14});
}

// A call with the value already set is not ignored: it starts the motions again.
void PersonaggioModello::impostaCamminando(bool w) {
    const double mezzoFlop = w ? 0.15 : 0.9;
    const float angoloFlop = w ? 0.22f : 0.05f;

    dondola(*gruppo_, w);
    for (const auto& coda : codaNodi_) scodinzola(*coda, w);
    for (const auto& [gamba, fase] : gambe_) muoviGamba(*gamba, fase, w);
    for (const auto& [braccio, fase] : braccia_) {
        braccio->rimuoviAzione(chiaveWalk);
        if (w) {
            // Phase 0 swings to −0.35 first and any other phase to 0.35, so arms of different
            // phase move against each other.
            const float a = fase == 0 ? -0.35f : 0.35f;
            braccio->esegui(
                avantiEIndietro(Azione::ruotaA({0, 0, a}, 0.15), Azione::ruotaA({0, 0, -a}, 0.15)),
                chiaveWalk);
        } else {
            // Removing the swing leaves the arm at whatever angle it had reached, so a single turn
            // brings it back to rest.
            braccio->esegui(Azione::ruotaA({0, 0, 0}, 0.12), chiaveWalk);
        }
    }
    for (const auto& [orecchio, fase] : orecchie_) {
        orecchio->rimuoviAzione(chiaveFlop);
        // The ears swing when idle too, only less and slower: 0.05 each way over 0.9, against 0.22
        // over 0.15 when walking.
        const float s = fase == 0 ? 1.0f : -1.0f;
        orecchio->esegui(avantiEIndietro(Azione::ruotaA({s * angoloFlop, 0, 0}, mezzoFlop),
                                         Azione::ruotaA({-s * angoloFlop, 0, 0}, mezzoFlop)),
                         chiaveFlop);
    }
}

void PersonaggioModello::impostaBoccaAperta(bool o) {
    // A character may have a jaw, a mouth, both or neither. The closed 0.15 must match the scale
    // given in `assegnaRuolo`, or the mouth would change size the first time it closes.
    if (mascella_) muoviMascella(*mascella_, o);
    if (bocca_) bocca_->scala = {1, o ? 1.0f : 0.15f, 1};
}

void PersonaggioModello::impostaGuarda(bool g) {
    // Set before `aggiornaDirezione`, which reads it.
    staGuardando_ = g;
    if (testa_) {
        testa_->esegui(Azione::ruotaA(g ? QVector3D(0, 0.55f, 0.06f) : QVector3D(), 0.3),
                       chiaveSguardo);
    }
    for (const auto& occhio : occhi_) {
        occhio->esegui(Azione::ruotaA({0, g ? 0.2f : 0.0f, 0}, 0.25), chiaveSguardo);
    }
    aggiornaDirezione();
}

void PersonaggioModello::impostaUscita(bool u) {
    inUscita_ = u;
    aggiornaDirezione();
}

void PersonaggioModello::aggiornaDirezione() {
    // Leaving wins over looking, whose flag is kept meanwhile: a character that is looking faces
    // 0.45 + 0.12 = 0.57, turns to about 2.69 on leaving, and goes back to 0.57 if the exit is
    // called off.
    const double y = inUscita_ ? angoloUscita : staGuardando_ ? angolo + 0.12 : angolo;
    root_->esegui(Azione::ruotaA({0, float(y), 0}, 0.22), chiaveDirezione);
}

}  // namespace ciarlino
