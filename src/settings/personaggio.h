#pragma once

#include <QString>
#include <array>
#include <optional>

namespace ciarlino {

// The closed catalogue of the characters that can present a notification, in
// catalogue order (the order of menus, pickers, preloading and the random draw).
// The raw values are a stored format: they are written to the settings and must
// read back unchanged by later versions.
enum class Personaggio { dino, gatto, cane, astronauta, robot, pinguino, fantasmino, panda };

// The stored identifier of the character ("dino", "gatto", ...).
QString rawValue(Personaggio p);

// The character whose raw value is exactly `testo` (case-sensitive, no trimming);
// none for any other text, including the choice values "casuale" and "predefinito".
std::optional<Personaggio> personaggioDaRawValue(const QString& testo);

// The Italian display name ("Dinosauro", "Gattino", ...).
QString nomeVisibile(Personaggio p);

// The character's symbol. Every symbol is one code point except the astronaut's,
// which is three (person, zero-width joiner, rocket) and must never be cut.
QString emoji(Personaggio p);

// All eight characters, in catalogue order: `dino` first, `panda` last.
const std::array<Personaggio, 8>& tuttiIPersonaggi();

// The label of menus and pickers: emoji, one space, display name ("🐱 Gattino").
QString etichetta(Personaggio p);

}  // namespace ciarlino
