#include "characters3d/personaggio_modello.h"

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

std::shared_ptr<const Azione> avantiEIndietro(std::shared_ptr<const Azione> andata,
                                              std::shared_ptr<const Azione> ritorno) {
    return Azione::ripetiPerSempre(Azione::sequenza({std::move(andata), std::move(ritorno)}));
}

const QString chiaveBob = QStringLiteral("bob");
const QString chiaveWag = QStringLiteral("wag");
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
    : scena_(Scena::crea()),
      camera_(Nodo::crea()),
      root_(Nodo::crea()),
      contenuto_(Nodo::crea()),
      gruppo_(Nodo::crea()),
      battito_(Nodo::crea()),
      casuale_(seme) {
    costruisci(nome, *modello, registro);
}

void PersonaggioModello::costruisci(const QString& nome, const PersonaggioCaricato& modello,
                                    const Scrittore& registro) {
    const DatiPersonaggio& dati = modello.dati;
    scena_->sfondo = Qt::transparent;
    // The decoder guarantees at least two numbers in each corner.
    minimo_ = dati.min;
    massimo_ = dati.max;

    auto corpo = Nodo::crea();
    auto testa = Nodo::crea();
    for (const DatiParte& p : dati.parti) {
        const auto it = modello.nodi.find(p.file);
        if (it == modello.nodi.end()) continue;
        auto n = it->second->clona();
        if (p.perno) {
            n->pivot = traslazione(*p.perno);
            n->posizione = vettore(*p.perno);
        }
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
        (p.gruppo == QLatin1String("testa") ? testa : corpo)->aggiungiFiglio(std::move(n));
    }
    testa->pivot = traslazione(dati.testaPerno);
    testa->posizione = vettore(dati.testaPerno);
    corpo->aggiungiFiglio(testa);
    testa_ = testa;

    gruppo_->aggiungiFiglio(corpo);
    contenuto_->aggiungiFiglio(gruppo_);
    contenuto_->posizione = {float(-(minimo_[0] + massimo_[0]) / 2), 0, 0};
    root_->aggiungiFiglio(contenuto_);
    const auto& radice = scena_->radice();
    radice->aggiungiFiglio(root_);

    const auto vero = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    if (registro) {
        registro(QStringLiteral("articolazioni ") + nome + QStringLiteral(": testa=") +
                 vero(testa_ != nullptr) + QStringLiteral(" mascella=") +
                 vero(mascella_ != nullptr) + QStringLiteral(" bocca=") + vero(bocca_ != nullptr) +
                 QStringLiteral(" coda=") + QString::number(codaNodi_.size()) +
                 QStringLiteral(" gambe=") + QString::number(gambe_.size()) +
                 QStringLiteral(" braccia=") + QString::number(braccia_.size()) +
                 QStringLiteral(" orecchie=") + QString::number(orecchie_.size()) +
                 QStringLiteral(" occhi=") + QString::number(occhi_.size()));
    }

    const auto luce = [&](std::shared_ptr<Luce> l) {
        auto n = Nodo::crea();
        n->luce = std::move(l);
        radice->aggiungiFiglio(n);
        return n;
    };
    luce(Luce::crea(Luce::Tipo::ambiente, QColor::fromRgbF(1, 1, 1), 560));
    luce(Luce::crea(Luce::Tipo::direzionale, QColor::fromRgbF(1.0f, 0.97f, 0.92f), 900))
        ->angoliEulero = {-0.7f, -0.5f, 0};
    luce(Luce::crea(Luce::Tipo::omni, QColor::fromRgbF(1, 1, 1), 380))->posizione = {5, 3, 9};
    luce(Luce::crea(Luce::Tipo::omni, QColor::fromRgbF(0.75f, 0.85f, 1.0f), 320))->posizione = {
        -5, 5, -5};

    // The visible height is the figure's plus 4 % above and below, never below 0.54.
    auto cam = std::make_shared<Camera>();
    cam->ortografica = true;
    cam->scalaOrtografica = std::max(massimo_[1] - minimo_[1], 0.5) * 0.5 * 1.08;
    cam->zVicino = 0.1;
    cam->zLontano = 80;
    camera_->camera = std::move(cam);
    camera_->posizione = {0, float((minimo_[1] + massimo_[1]) / 2), 14};
    radice->aggiungiFiglio(camera_);

    root_->angoliEulero.setY(float(angolo));
    radice->aggiungiFiglio(battito_);
}

void PersonaggioModello::impostaScalaOcchi(float y) {
    for (const auto& o : occhi_) o->scala = {1, y, 1};
}

void PersonaggioModello::avviaBattito() {
    std::weak_ptr<PersonaggioModello> debole = weak_from_this();
    auto chiudi = Azione::eseguiBlocco([debole](Nodo&) {
        if (auto p = debole.lock()) p->impostaScalaOcchi(0.08f);
    });
    auto apri = Azione::eseguiBlocco([debole](Nodo&) {
        if (auto p = debole.lock()) p->impostaScalaOcchi(1);
    });
    SorgenteCasuale casuale = [debole]() {
        auto p = debole.lock();
        if (!p) return 0.5;
        return std::uniform_real_distribution<double>(0.0, 1.0)(p->casuale_);
    };
    battito_->esegui(Azione::ripetiPerSempre(Azione::sequenza(
        {Azione::aspetta(2.8, 1.6, std::move(casuale)), chiudi, Azione::aspetta(0.1), apri})));
}

void PersonaggioModello::impostaCamminando(bool w) {
    gruppo_->rimuoviAzione(chiaveBob);
    gruppo_->posizione = {0, 0, 0};

    const double mezzoBob = w ? 0.11 : 0.9;
    const float altezzaBob = w ? 0.14f : 0.04f;
    const double mezzoWag = w ? 0.18 : 0.5;
    const float angoloWag = w ? 0.25f : 0.3f;
    const double mezzoFlop = w ? 0.15 : 0.9;
    const float angoloFlop = w ? 0.22f : 0.05f;

    gruppo_->esegui(avantiEIndietro(Azione::spostaDi({0, altezzaBob, 0}, mezzoBob),
                                    Azione::spostaDi({0, -altezzaBob, 0}, mezzoBob)),
                    chiaveBob);
    for (const auto& coda : codaNodi_) {
        coda->rimuoviAzione(chiaveWag);
        coda->esegui(avantiEIndietro(Azione::ruotaA({0, angoloWag, 0}, mezzoWag),
                                     Azione::ruotaA({0, -angoloWag, 0}, mezzoWag)),
                     chiaveWag);
    }
    for (const auto& [gamba, fase] : gambe_) {
        gamba->rimuoviAzione(chiaveWalk);
        if (w) {
            const float a = fase == 0 ? 0.6f : -0.6f;
            gamba->esegui(
                avantiEIndietro(Azione::ruotaA({0, 0, -a}, 0.15), Azione::ruotaA({0, 0, a}, 0.15)),
                chiaveWalk);
        } else {
            gamba->esegui(Azione::ruotaA({0, 0, 0}, 0.12), chiaveWalk);
        }
    }
    for (const auto& [braccio, fase] : braccia_) {
        braccio->rimuoviAzione(chiaveWalk);
        if (w) {
            const float a = fase == 0 ? -0.35f : 0.35f;
            braccio->esegui(
                avantiEIndietro(Azione::ruotaA({0, 0, a}, 0.15), Azione::ruotaA({0, 0, -a}, 0.15)),
                chiaveWalk);
        } else {
            braccio->esegui(Azione::ruotaA({0, 0, 0}, 0.12), chiaveWalk);
        }
    }
    for (const auto& [orecchio, fase] : orecchie_) {
        orecchio->rimuoviAzione(chiaveFlop);
        const float s = fase == 0 ? 1.0f : -1.0f;
        orecchio->esegui(avantiEIndietro(Azione::ruotaA({s * angoloFlop, 0, 0}, mezzoFlop),
                                         Azione::ruotaA({-s * angoloFlop, 0, 0}, mezzoFlop)),
                         chiaveFlop);
    }
}

void PersonaggioModello::impostaBoccaAperta(bool o) {
    if (mascella_) mascella_->esegui(Azione::ruotaA({0, 0, o ? 0.55f : 0.0f}, 0.1));
    if (bocca_) bocca_->scala = {1, o ? 1.0f : 0.15f, 1};
}

void PersonaggioModello::impostaGuarda(bool g) {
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
    const double y = inUscita_ ? angoloUscita : staGuardando_ ? angolo + 0.12 : angolo;
    root_->esegui(Azione::ruotaA({0, float(y), 0}, 0.22), chiaveDirezione);
}

}  // namespace ciarlino
