#pragma once

#include <QString>
#include <map>
#include <memory>

#include "characters3d/dati_personaggio.h"
#include "characters3d/nodo.h"
#include "comune/scrittore.h"

namespace ciarlino {

// A character as loaded once: its description and, for each distinct part file that loaded, a
// node named after the file holding the file's objects, already painted from the palette.
// Templates are never shown or changed: characters copy their nodes.
struct PersonaggioCaricato {
    DatiPersonaggio dati;
    std::map<QString, std::shared_ptr<Nodo>> nodi;
};

// Loads characters from a folder of character folders (`<cartella>/<nome>/<nome>.json` and
// its `<file>.obj` parts) and keeps each successful load for the rest of its life, so every
// file is read once. Main thread only.
class CaricatorePersonaggi final {
public:
    // `registro` receives the loading lines (the diagnostic log in the program).
    CaricatorePersonaggi(QString cartella, Scrittore registro);
    Q_DISABLE_COPY_MOVE(CaricatorePersonaggi)

    // The process-wide loader: the installed (or build tree's) characters, its lines to the
    // writer last given to `scriviCondivisoSu` (none before: the program hands in its
    // diagnostic log at start-up).
    static CaricatorePersonaggi& condiviso();
    static void scriviCondivisoSu(Scrittore registro);

    // The template of `nome`, loaded now or kept from before (then nothing is logged); nothing
    // when there is no valid description or not one of its parts loaded, which is retried at
    // the next call.
    std::shared_ptr<const PersonaggioCaricato> carica(const QString& nome);
    // Loads `nome` ahead of its first showing.
    void precarica(const QString& nome) { (void)carica(nome); }

    const Scrittore& registro() const { return registro_; }
    const QString& cartella() const { return cartella_; }

private:
    QString cartella_;
    Scrittore registro_;
    std::map<QString, std::shared_ptr<const PersonaggioCaricato>> cache_;
};

// The nodes of one part file: a node per object, its mesh shared by nothing yet, its materials
// as the file's library gives them. Nothing when the file cannot be loaded.
std::shared_ptr<Nodo> caricaParte(const QString& percorso, const QString& nome);

}  // namespace ciarlino
