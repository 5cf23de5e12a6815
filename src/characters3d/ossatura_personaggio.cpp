/*
 * Sets up what characters share: a scene with a transparent background, four lights, an
 * orthographic camera and the motions of eyes, body, tail, legs and jaw. Body, tail and leg
 * motions run under fixed keys, so switching between walking and idling replaces the old motion
 * instead of adding to it. Blinking runs on a node of its own and needs a character already held
 * by a shared_ptr, so it cannot be started from a constructor.
 */
#include "characters3d/ossatura_personaggio.h"

namespace ciarlino {
namespace {

const QString chiaveBob = QStringLiteral("bob");
const QString chiaveWag = QStringLiteral("wag");
const QString chiaveWalk = QStringLiteral("walk");

}  // namespace

OssaturaPersonaggio::OssaturaPersonaggio(std::uint32_t seme)
    : scena_(Scena::crea()),
      camera_(Nodo::crea()),
      root_(Nodo::crea()),
      contenuto_(Nodo::crea()),
      battito_(Nodo::crea()),
      casuale_(seme) {
    scena_->sfondo = Qt::transparent;
}

void OssaturaPersonaggio::illumina(const Luci& luci) {
    const auto& radice = scena_->radice();
    const auto luce = [&](Luce::Tipo tipo, const QColor& colore, double intensita) {
        auto n = Nodo::crea();
        n->luce = Luce::crea(tipo, colore, intensita);
        radice->aggiungiFiglio(n);
        return n;
    };
    luce(Luce::Tipo::ambiente, QColor::fromRgbF(1, 1, 1), luci.ambiente);
    // Turned from −z to about (0.48, −0.57, −0.67), so this light falls from above, from the −x
    // and +z side.
    luce(Luce::Tipo::direzionale, QColor::fromRgbF(1.0f, 0.97f, 0.92f), luci.principale)
        ->angoliEulero = {-0.7f, -0.5f, 0};
    luce(Luce::Tipo::omni, QColor::fromRgbF(1, 1, 1), luci.punto)->posizione = luci.dovePunto;
    luce(Luce::Tipo::omni, luci.coloreRetro, luci.retro)->posizione = luci.doveRetro;
}

void OssaturaPersonaggio::inquadra(double scalaOrtografica, double zLontano, QVector3D posizione) {
    auto cam = std::make_shared<Camera>();
    cam->ortografica = true;
    cam->scalaOrtografica = scalaOrtografica;
    cam->zVicino = 0.1;
    cam->zLontano = zLontano;
    camera_->camera = std::move(cam);
    camera_->posizione = posizione;
    scena_->radice()->aggiungiFiglio(camera_);

    root_->angoliEulero.setY(float(angolo));
    // Time passes from parent to child, so the blink advances only while this empty node hangs in
    // an advancing tree.
    scena_->radice()->aggiungiFiglio(battito_);
}

void OssaturaPersonaggio::impostaScalaOcchi(float y) {
    for (const auto& o : occhi_) o->scala = {1, y, 1};
}

void OssaturaPersonaggio::avviaBattito() {
    // Held weakly because the character owns battito_, which owns the action and its blocks; a
    // strong pointer would close a cycle and keep the character alive forever.
    std::weak_ptr<OssaturaPersonaggio> debole = weak_from_this();
    auto chiudi = Azione::eseguiBlocco([debole](Nodo&) {
        if (auto p = debole.lock()) p->impostaScalaOcchi(0.08f);
    });
    auto apri = Azione::eseguiBlocco([debole](Nodo&) {
        if (auto p = debole.lock()) p->impostaScalaOcchi(1);
    });
    // The waits draw from this character's own generator, so a seed repeats its blinks.
    // The generator lives in the character; the source reaches it only while it exists.
    SorgenteCasuale casuale = [debole]() {
        auto p = debole.lock();
        if (!p) return 0.5;
        return std::uniform_real_distribution<double>(0.0, 1.0)(p->casuale_);
    };
    // Runs without a key, so a second call would add a second blink beside the first. The loop
    // opens with the long wait, and each blink keeps the eyes shut for 0.1 s.
    battito_->esegui(Azione::ripetiPerSempre(Azione::sequenza(
        {Azione::aspetta(2.8, 1.6, std::move(casuale)), chiudi, Azione::aspetta(0.1), apri})));
}

std::shared_ptr<const Azione> OssaturaPersonaggio::avantiEIndietro(
    std::shared_ptr<const Azione> andata, std::shared_ptr<const Azione> ritorno) {
    return Azione::ripetiPerSempre(Azione::sequenza({std::move(andata), std::move(ritorno)}));
}

void OssaturaPersonaggio::dondola(Nodo& corpo, bool camminando) {
    const double mezzo = camminando ? 0.11 : 0.9;
    const float altezza = camminando ? 0.14f : 0.04f;
    corpo.rimuoviAzione(chiaveBob);
    // The bob moves by offsets, so one stopped halfway up, at 0.07, would leave the next running
    // 0.07 too high without this reset.
    corpo.posizione = {0, 0, 0};
    corpo.esegui(avantiEIndietro(Azione::spostaDi({0, altezza, 0}, mezzo),
                                 Azione::spostaDi({0, -altezza, 0}, mezzo)),
                 chiaveBob);
}

void OssaturaPersonaggio::scodinzola(Nodo& coda, bool camminando) {
    const double mezzo = camminando ? 0.18 : 0.5;
    const float ampiezza = camminando ? 0.25f : 0.3f;
    coda.rimuoviAzione(chiaveWag);
    // These turns go to fixed angles, so the wag needs no reset and starts from wherever the tail
    // is.
    coda.esegui(avantiEIndietro(Azione::ruotaA({0, ampiezza, 0}, mezzo),
                                Azione::ruotaA({0, -ampiezza, 0}, mezzo)),
                chiaveWag);
}

void OssaturaPersonaggio::muoviGamba(Nodo& gamba, int fase, bool camminando) {
    gamba.rimuoviAzione(chiaveWalk);
    if (camminando) {
        // Phase 0 swings to −0.6 first and any other phase to +0.6, which keeps the two groups of
        // legs opposite; a full stride takes 0.3 s.
        const float a = fase == 0 ? 0.6f : -0.6f;
        gamba.esegui(
            avantiEIndietro(Azione::ruotaA({0, 0, -a}, 0.15), Azione::ruotaA({0, 0, a}, 0.15)),
            chiaveWalk);
    } else {
        // The return to straight uses the walking key, so walking again replaces it even before it
        // has finished.
        gamba.esegui(Azione::ruotaA({0, 0, 0}, 0.12), chiaveWalk);
    }
}

void OssaturaPersonaggio::muoviMascella(Nodo& mascella, bool aperta) {
    // The target is an angle, not an amount to add, so repeating the same call opens the jaw no
    // further.
    mascella.esegui(Azione::ruotaA({0, 0, aperta ? 0.55f : 0.0f}, 0.1));
}

}  // namespace ciarlino
