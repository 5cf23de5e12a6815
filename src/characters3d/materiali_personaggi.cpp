/*
 * Turns the palette entries into shared materials and repaints node trees with them. The list is
 * built once in palette order, so the index that voceDelMateriale finds for a name also selects
 * its material. Repainting replaces each geometry's whole list, so every node sharing that
 * geometry changes too.
 */
#include "characters3d/materiali_personaggi.h"

#include "characters3d/tavolozza.h"

namespace ciarlino {

const std::vector<std::shared_ptr<Materiale>>& mappaMateriali() {
    static const std::vector<std::shared_ptr<Materiale>> materiali = [] {
        std::vector<std::shared_ptr<Materiale>> m;
        for (const VoceTavolozza& v : vociTavolozza()) {
            const auto colore = QColor::fromRgbF(v.diffuso[0], v.diffuso[1], v.diffuso[2]);
            const auto speculare = QColor::fromRgbF(v.speculare, v.speculare, v.speculare);
            auto materiale = Materiale::crea(colore, speculare, v.lucentezza);
            materiale->nome = QString::fromLatin1(v.chiave);
            m.push_back(std::move(materiale));
        }
        return m;
    }();
    return materiali;
}

void applicaMateriali(Nodo& nodo, const Scrittore& registro) {
    const auto& tavolozza = mappaMateriali();
    nodo.percorri([&](Nodo& n) {
        if (!n.geometria) return;
        std::vector<std::shared_ptr<Materiale>> nuovi;
        nuovi.reserve(n.geometria->materiali().size());
        for (const auto& m : n.geometria->materiali()) {
            const auto voce = m && m->nome ? voceDelMateriale(*m->nome) : std::nullopt;
            if (voce) {
                nuovi.push_back(tavolozza[*voce]);
                continue;
            }
            if (registro) {
                registro(QStringLiteral("materiale non riconosciuto: ") +
                         (m && m->nome ? *m->nome : QStringLiteral("(senza nome)")));
            }
            // Unrecognised entries, null ones included, are still pushed: parts choose their
            // material by position, and dropping one would shift those after it.
            nuovi.push_back(m);
        }
        n.geometria->impostaMateriali(std::move(nuovi));
    });
}

}  // namespace ciarlino
