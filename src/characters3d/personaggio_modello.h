#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "characters3d/caricatore_personaggi.h"
#include "characters3d/ossatura_personaggio.h"

namespace ciarlino {

// A character assembled from its description and part files: copies of the template's parts
// hung in a body group and a head group about their own pivots, the moving parts sorted by
// role, framed by an orthographic camera and four lights. The template is never changed: every
// motion and the mouth's squash apply to this character's copies, which share geometry and
// materials with it.
//
// Frame: model space (y up, facing −x); `root` turns about y to face in (0.45, 0.57 while
// looking) or out (π − 0.45); `contenuto` centres the figure's width on that axis; `gruppo`
// bobs.
class PersonaggioModello final : public OssaturaPersonaggio {
    struct Chiave {};

public:
    // The character `nome` from `caricatore`, ready (idle, mouth closed, facing in, blinking);
    // nothing when the name cannot be loaded (the loader has logged why). `seme` seeds the
    // blink's random waits.
    static std::shared_ptr<PersonaggioModello> crea(
        const QString& nome, CaricatorePersonaggi& caricatore = CaricatorePersonaggi::condiviso(),
        std::uint32_t seme = std::random_device{}());
    // Loads `nome` into the process-wide cache ahead of its first showing.
    static void precarica(const QString& nome) {
        CaricatorePersonaggi::condiviso().precarica(nome);
    }

    PersonaggioModello(Chiave, const QString& nome,
                       std::shared_ptr<const PersonaggioCaricato> modello,
                       const Scrittore& registro, std::uint32_t seme);
    Q_DISABLE_COPY_MOVE(PersonaggioModello)

    void impostaCamminando(bool camminando) override;
    void impostaBoccaAperta(bool aperta) override;
    void impostaGuarda(bool guarda) override;
    void impostaUscita(bool uscita) override;

    using Oscillante = std::pair<std::shared_ptr<Nodo>, int>;  // a part and its phase

    // The figure's own parts, for tests and tools.
    const std::shared_ptr<Nodo>& gruppo() const { return gruppo_; }
    const std::shared_ptr<Nodo>& testa() const { return testa_; }
    const std::shared_ptr<Nodo>& mascella() const { return mascella_; }
    const std::shared_ptr<Nodo>& bocca() const { return bocca_; }
    const std::vector<std::shared_ptr<Nodo>>& codaNodi() const { return codaNodi_; }
    const std::vector<Oscillante>& gambe() const { return gambe_; }
    const std::vector<Oscillante>& braccia() const { return braccia_; }
    const std::vector<Oscillante>& orecchie() const { return orecchie_; }
    const std::vector<double>& minimo() const { return minimo_; }
    const std::vector<double>& massimo() const { return massimo_; }
    bool staGuardando() const { return staGuardando_; }
    bool inUscita() const { return inUscita_; }

private:
    // The steps of construction, in their order.
    void monta(const PersonaggioCaricato& modello);
    void assegnaRuolo(const DatiParte& parte, const std::shared_ptr<Nodo>& nodo);
    void elencaArticolazioni(const QString& nome, const Scrittore& registro) const;
    void illuminaEInquadra();

    void aggiornaDirezione();

    std::shared_ptr<Nodo> gruppo_;
    std::shared_ptr<Nodo> testa_;
    std::shared_ptr<Nodo> mascella_;
    std::shared_ptr<Nodo> bocca_;
    std::vector<std::shared_ptr<Nodo>> codaNodi_;
    std::vector<Oscillante> gambe_;
    std::vector<Oscillante> braccia_;
    std::vector<Oscillante> orecchie_;
    bool staGuardando_ = false;
    bool inUscita_ = false;
    std::vector<double> minimo_{-2, 0, -1};
    std::vector<double> massimo_{2, 4, 1};
};

// The loaded character for a name from the process-wide cache, for the 3D host; nothing when the
// name cannot be loaded (the host then shows the procedural dinosaur).
std::shared_ptr<DinoAnimabile> caricaPersonaggioModello(const QString& nome);

}  // namespace ciarlino
