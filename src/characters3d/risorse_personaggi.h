#pragma once

#include <QString>

namespace ciarlino {

// Where the characters' folders are: "<binaries>/../share/ciarlino/Personaggi", which is the
// build tree's copy when run from build/bin and the installed one under <prefix>/bin.
QString cartellaPersonaggiPredefinita();

// Whether `nome` may name a character or a part file: a single non-empty path component that
// is not "." or "..", so that no name read from settings or a description can reach a file
// outside the character's own folder.
bool nomeDiRisorsaValido(const QString& nome);

// The description of `nome` in the characters' folder `cartella`: cartella/nome/nome.json.
// Empty when the name is not a valid resource name.
QString percorsoDescrizione(const QString& cartella, const QString& nome);

// The part file `file` of `nome`: cartella/nome/file.obj. Empty when either name is invalid.
QString percorsoParte(const QString& cartella, const QString& nome, const QString& file);

}  // namespace ciarlino
