/*
 * Maps each character to its stored text, display name and symbol through one constant table.
 * Lookups by character index the table directly with the enum value, while the way back from a
 * stored text scans the rows. A new character needs an enum value, a row at the same position and
 * an entry in tuttiIPersonaggi.
 */
#include "settings/personaggio.h"

namespace ciarlino {
namespace {

struct Voce {
    Personaggio caso;
    const char16_t* raw;
    const char16_t* nome;
    const char16_t* simbolo;
};

// One row per character, in catalogue order; the rows are indexed by the enum.
constexpr std::array<Voce, 8> catalogo{{
    {Personaggio::dino, u"dino", u"Dinosauro", u"\U0001F996"},
    {Personaggio::gatto, u"gatto", u"Gattino", u"\U0001F431"},
    {Personaggio::cane, u"cane", u"Cagnolino", u"\U0001F436"},
    {Personaggio::astronauta, u"astronauta", u"Astronauta", u"\U0001F9D1\u200D\U0001F680"},
    {Personaggio::robot, u"robot", u"Robottino", u"\U0001F916"},
    {Personaggio::pinguino, u"pinguino", u"Pinguino", u"\U0001F427"},
    {Personaggio::fantasmino, u"fantasmino", u"Fantasmino", u"\U0001F47B"},
    {Personaggio::panda, u"panda", u"Panda", u"\U0001F43C"},
}};

// Evaluated at compile time: a row out of place, such as gatto at index 0, stops the build instead
// of giving a character another one's texts.
constexpr bool catalogoInOrdine() {
    for (std::size_t i = 0; i < catalogo.size(); ++i) {
        if (static_cast<std::size_t>(catalogo[i].caso) != i) return false;
    }
    return true;
}
static_assert(catalogoInOrdine(), "the catalogue rows follow the enum's order");

// No range check: `p` must be one of the enum's declared values.
const Voce& voce(Personaggio p) { return catalogo[static_cast<std::size_t>(p)]; }

}  // namespace

QString rawValue(Personaggio p) { return QString::fromUtf16(voce(p).raw); }

std::optional<Personaggio> personaggioDaRawValue(const QString& testo) {
    for (const Voce& v : catalogo) {
        if (testo == QStringView(v.raw)) return v.caso;
    }
    return std::nullopt;
}

QString nomeVisibile(Personaggio p) { return QString::fromUtf16(voce(p).nome); }

QString emoji(Personaggio p) { return QString::fromUtf16(voce(p).simbolo); }

const std::array<Personaggio, 8>& tuttiIPersonaggi() {
    // The static_assert above does not cover this list, so its order must be kept equal to the
    // catalogue's by hand.
    static constexpr std::array<Personaggio, 8> tutti{
        Personaggio::dino,  Personaggio::gatto,    Personaggio::cane,       Personaggio::astronauta,
        Personaggio::robot, Personaggio::pinguino, Personaggio::fantasmino, Personaggio::panda,
    };
    return tutti;
}

QString etichetta(Personaggio p) { return emoji(p) + u' ' + nomeVisibile(p); }

}  // namespace ciarlino
