#pragma once

#include <QString>
#include <vector>

#include "recita.h"

namespace ciarlino::anteprima {

// The preview tool's three jobs. Each plays the scene once more and prints what it wrote;
// false (with a message on stderr) when it could not write.

// PNG frames at `istanti` into the folder `cartella`, named scena-<milliseconds>.png.
bool scriviFotogrammi(const Copione& copione, const std::vector<double>& istanti,
                      const QString& cartella);
// Every frame at `fps` as one looping animated PNG.
bool scriviAnimazione(const Copione& copione, double durata, int fps, const QString& file);
// A contact sheet of every frame at `fps`, `colonne` frames per row, each labelled with its time.
bool scriviFoglio(const Copione& copione, double durata, int fps, int colonne, const QString& file);

void errore(const QString& messaggio);

}  // namespace ciarlino::anteprima
