/*
 * Holds the fixed colour table and finds the entry that a material name asks for. The search
 * returns an index, not the entry itself, and that index is good for the span given by
 * vociTavolozza, since both use the same constant array.
 */
#include "characters3d/tavolozza.h"

namespace ciarlino {
namespace {

constexpr std::array<VoceTavolozza, 29> voci{{
    {"pelle", {0.4f, 0.76f, 0.18f}, 0.3f, 0.25f},
    {"pancia", {1.0f, 0.82f, 0.38f}, 0.2f, 0.2f},
    {"spine", {1.0f, 0.45f, 0.1f}, 0.35f, 0.3f},
    {"bianco", {1.0f, 1.0f, 1.0f}, 0.9f, 0.7f},
    {"nero", {0.03f, 0.04f, 0.06f}, 0.95f, 0.8f},
    {"interno", {0.5f, 0.08f, 0.14f}, 0.1f, 0.2f},
    {"lingua", {1.0f, 0.42f, 0.5f}, 0.15f, 0.2f},
    {"denti", {1.0f, 0.97f, 0.88f}, 0.4f, 0.4f},
    {"pelo", {0.95f, 0.46f, 0.1f}, 0.2f, 0.2f},
    {"crema", {1.0f, 0.92f, 0.78f}, 0.15f, 0.2f},
    {"rosa", {1.0f, 0.55f, 0.62f}, 0.2f, 0.2f},
    {"iride", {0.3f, 0.78f, 0.45f}, 0.8f, 0.6f},
    {"marrone", {0.45f, 0.27f, 0.14f}, 0.15f, 0.2f},
    {"caramello", {0.82f, 0.57f, 0.3f}, 0.15f, 0.2f},
    {"tuta", {0.96f, 0.97f, 1.0f}, 0.4f, 0.4f},
    {"visiera", {0.1f, 0.18f, 0.4f}, 1.0f, 0.9f},
    {"accento", {1.0f, 0.45f, 0.1f}, 0.35f, 0.3f},
    {"grigio", {0.62f, 0.66f, 0.74f}, 0.4f, 0.4f},
    {"rosso", {0.9f, 0.15f, 0.2f}, 0.4f, 0.4f},
    {"azzurro", {0.25f, 0.6f, 1.0f}, 0.4f, 0.4f},
    {"carbone", {0.1f, 0.1f, 0.13f}, 0.25f, 0.3f},
    {"latte", {0.97f, 0.96f, 0.93f}, 0.15f, 0.2f},
    {"arancio", {1.0f, 0.58f, 0.08f}, 0.4f, 0.4f},
    {"metallo", {0.3f, 0.58f, 0.82f}, 0.7f, 0.6f},
    {"luce", {0.35f, 0.95f, 1.0f}, 0.3f, 0.3f},
    {"giallo", {1.0f, 0.8f, 0.2f}, 0.4f, 0.4f},
    {"spettro", {0.93f, 0.94f, 1.0f}, 0.3f, 0.3f},
    {"guancia", {1.0f, 0.62f, 0.72f}, 0.1f, 0.2f},
    {"velo", {0.64f, 0.71f, 0.94f}, 0.3f, 0.3f},
}};

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const VoceTavolozza> vociTavolozza() { return voci; }

std::optional<std::size_t> voceDelMateriale(const QString& nome) {
    std::optional<std::size_t> migliore;
    qsizetype inizioMigliore = 0;
    for (std::size_t i = 0; i < voci.size(); ++i) {
        const qsizetype dove = nome.indexOf(QLatin1String(voci[i].chiave), 0, Qt::CaseSensitive);
        if (dove < 0) continue;
        // Strictly less: only an earlier start replaces the current best. For "guancia_rosa" the
        // loop meets "rosa" first, at position 8, then "guancia" at 0, which takes its place; in
        // "rosa_guancia" the later find at 5 leaves "rosa" at 0 standing.
        if (!migliore || dove < inizioMigliore) {
            migliore = i;
            inizioMigliore = dove;
        }
    }
    return migliore;
}

}  // namespace ciarlino
