// The shared palette of the loaded characters: what each material key looks like. The program
// replaces every material by these; the generator writes them into the MTL files and the
// preview lights with them.
#pragma once

#include <array>
#include <string_view>

namespace personaggi {

struct Colore {
    std::string_view chiave;
    double r, g, b;
    double speculare;
    double lucentezza;
};

// "velo" is the ghost's cool shade at its hem and tail tip, which keeps it readable on light
// desktops (its "spettro" alone, nearly white, is lost there).
inline constexpr std::array<Colore, 29> tavolozza{{
    {"pelle", 0.4, 0.76, 0.18, 0.3, 0.25},    {"pancia", 1.0, 0.82, 0.38, 0.2, 0.2},
    {"spine", 1.0, 0.45, 0.1, 0.35, 0.3},     {"bianco", 1.0, 1.0, 1.0, 0.9, 0.7},
    {"nero", 0.03, 0.04, 0.06, 0.95, 0.8},    {"interno", 0.5, 0.08, 0.14, 0.1, 0.2},
    {"lingua", 1.0, 0.42, 0.5, 0.15, 0.2},    {"denti", 1.0, 0.97, 0.88, 0.4, 0.4},
    {"pelo", 0.95, 0.46, 0.1, 0.2, 0.2},      {"crema", 1.0, 0.92, 0.78, 0.15, 0.2},
    {"rosa", 1.0, 0.55, 0.62, 0.2, 0.2},      {"iride", 0.3, 0.78, 0.45, 0.8, 0.6},
    {"marrone", 0.45, 0.27, 0.14, 0.15, 0.2}, {"caramello", 0.82, 0.57, 0.3, 0.15, 0.2},
    {"tuta", 0.96, 0.97, 1.0, 0.4, 0.4},      {"visiera", 0.1, 0.18, 0.4, 1.0, 0.9},
    {"accento", 1.0, 0.45, 0.1, 0.35, 0.3},   {"grigio", 0.62, 0.66, 0.74, 0.4, 0.4},
    {"rosso", 0.9, 0.15, 0.2, 0.4, 0.4},      {"azzurro", 0.25, 0.6, 1.0, 0.4, 0.4},
    {"carbone", 0.1, 0.1, 0.13, 0.25, 0.3},   {"latte", 0.97, 0.96, 0.93, 0.15, 0.2},
    {"arancio", 1.0, 0.58, 0.08, 0.4, 0.4},   {"metallo", 0.3, 0.58, 0.82, 0.7, 0.6},
    {"luce", 0.35, 0.95, 1.0, 0.3, 0.3},      {"giallo", 1.0, 0.8, 0.2, 0.4, 0.4},
    {"spettro", 0.93, 0.94, 1.0, 0.3, 0.3},   {"guancia", 1.0, 0.62, 0.72, 0.1, 0.2},
    {"velo", 0.64, 0.71, 0.94, 0.3, 0.3},
}};

inline const Colore* colore(std::string_view chiave) {
    for (const Colore& c : tavolozza) {
        if (c.chiave == chiave) return &c;
    }
    return nullptr;
}

}  // namespace personaggi
