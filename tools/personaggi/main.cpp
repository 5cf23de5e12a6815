// genera-personaggi: models the eight characters, meshes every part and writes, for each, its
// description JSON, one OBJ file per part and one MTL into CARTELLA/<name>/. The same program
// always writes the same bytes.

#include <openvdb/openvdb.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "maglia.h"
#include "modello.h"
#include "tavolozza.h"

using namespace personaggi;

namespace {

// Above the figure's top, room for the bob of the walk and the camera's margin.
constexpr double spazioSopra = 0.3;
// How far a simplified shell may stray from its shape.
constexpr double tolleranza = 0.008;

// Formats with a fixed number of decimals, then drops what carries no information, so that equal
// values give equal text: with four decimals 0.5 goes from "0.5000" to "0.5", and 2 from "2.0000"
// to "2".
std::string numero(double v, int decimali) {
    char testo[64];
    std::snprintf(testo, sizeof testo, "%.*f", decimali, v);
    std::string s = testo;
    // Zeros are stripped only after a decimal point; without this test "100" printed with no
    // decimals would shrink to "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.00001 prints as "-0.0000" and is stripped to "-0"; it must read
    // the same as zero.
    if (s == "-0") s = "0";
    return s;
}

// Rounds to the nearest value rather than cutting: 1.23456 at four decimals becomes 1.2346.
double tronca(double v, int decimali) {
    const double f = std::pow(10.0, decimali);
    return std::round(v * f) / f;
}

std::string terna(V3 v, int decimali) {
    return "[" + numero(v.x, decimali) + ", " + numero(v.y, decimali) + ", " +
           numero(v.z, decimali) + "]";
}

// Running totals of one model; main starts a fresh one for each, and generaModello adds to it.
struct Conto {
    std::size_t triangoli = 0;
    std::size_t byte = 0;
};

// Binary mode keeps newlines as they are on each platform, which the promise of identical bytes
// depends on. The count is the length of the text.
void scrivi(const std::filesystem::path& file, const std::string& testo, Conto& conto) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << testo;
    conto.byte += testo.size();
}

// Meshes all shells in parallel first, then writes the files serially: one OBJ per part, the MTL,
// the JSON. It returns false if a shell is empty or its material is not in the palette, but still
// writes everything else.
bool generaModello(const Modello& m, const std::filesystem::path& cartella, Conto& conto) {
    std::filesystem::create_directories(cartella);
    // Every shell of every part, meshed in parallel; results kept by position, so the order and
    // the bytes do not depend on the threads.
    std::vector<std::pair<std::size_t, std::size_t>> indice;
    for (std::size_t p = 0; p < m.parti.size(); ++p) {
        for (std::size_t g = 0; g < m.parti[p].gusci.size(); ++g) indice.emplace_back(p, g);
    }
    // Sized before the parallel loop, so each task assigns only its own slot and no lock is
    // needed.
    std::vector<Maglia> maglie(indice.size());
    tbb::parallel_for(std::size_t{0}, indice.size(), [&](std::size_t i) {
        const Guscio& g = m.parti[indice[i].first].gusci[indice[i].second];
        const std::string nome = m.parti[indice[i].first].file + "/" +
                                 std::to_string(indice[i].second) + " " + g.materiale;
        // The tolerance is capped at half a voxel, so fine shells keep their detail: a voxel of
        // 0.02 gives 0.008, one of 0.006 gives 0.003.
        maglie[i] = meshaForma(g.forma, g.voxel, std::min(tolleranza, g.voxel * 0.5), nome.c_str());
    });

    // The box starts inside out, so the first vertex sets both corners.
    V3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    std::set<std::string> materiali;
    // Position in maglie. It must advance with each shell in the order in which indice was filled,
    // and stepping it in the loop header keeps it right when an empty shell is skipped.
    std::size_t k = 0;
    bool bene = true;
    for (const Parte& parte : m.parti) {
        std::ostringstream obj;
        obj << "# " << m.nome << ": " << parte.file << "\n";
        obj << "mtllib " << m.nome << ".mtl\n";
        // OBJ indices start at 1 and run through the whole file, not per object. After a first
        // shell of 100 vertices base is 101, so index 0 of the second becomes 101.
        std::size_t base = 1;
        for (std::size_t g = 0; g < parte.gusci.size(); ++g, ++k) {
            const Maglia& ma = maglie[k];
            if (ma.indici.empty()) {
                std::fprintf(stderr, "%s/%s: guscio %zu vuoto\n", m.nome.c_str(),
                             parte.file.c_str(), g);
                bene = false;
                continue;
            }
            if (!colore(parte.gusci[g].materiale)) {
                std::fprintf(stderr, "%s/%s: materiale %s fuori tavolozza\n", m.nome.c_str(),
                             parte.file.c_str(), parte.gusci[g].materiale.c_str());
                bene = false;
            }
            materiali.insert(parte.gusci[g].materiale);
            obj << "o " << parte.file << "_" << g << "\n";
            for (const V3& v : ma.posizioni) {
                // The bounds are taken from rounded coordinates, to agree with the four decimals
                // written to the OBJ.
                const V3 q{tronca(v.x, 4), tronca(v.y, 4), tronca(v.z, 4)};
                lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
                hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
                obj << "v " << numero(v.x, 4) << " " << numero(v.y, 4) << " " << numero(v.z, 4)
                    << "\n";
            }
            for (const V3& n : ma.normali) {
                obj << "vn " << numero(n.x, 3) << " " << numero(n.y, 3) << " " << numero(n.z, 3)
                    << "\n";
            }
            obj << "usemtl " << parte.gusci[g].materiale << "\n";
            for (std::size_t i = 0; i + 2 < ma.indici.size(); i += 3) {
                obj << "f";
                for (int j = 0; j < 3; ++j) {
                    // One index serves position and normal alike, so a mesh must hold exactly one
                    // normal per position, in the same order.
                    const std::size_t v = base + ma.indici[i + j];
                    obj << " " << v << "//" << v;
                }
                obj << "\n";
            }
            base += ma.posizioni.size();
            conto.triangoli += ma.indici.size() / 3;
        }
        // The part's name is also its file name, so names must be unique within a model or a later
        // part replaces an earlier one.
        scrivi(cartella / (parte.file + ".obj"), obj.str(), conto);
    }

    std::ostringstream mtl;
    mtl << "# " << m.nome << ": the palette keys its parts use\n";
    // Walking the palette rather than the set puts the materials in palette order.
    for (const Colore& c : tavolozza) {
        if (!materiali.count(std::string(c.chiave))) continue;
        mtl << "newmtl " << c.chiave << "\n";
        mtl << "Kd " << numero(c.r, 3) << " " << numero(c.g, 3) << " " << numero(c.b, 3) << "\n";
        mtl << "Ks " << numero(c.speculare, 3) << " " << numero(c.speculare, 3) << " "
            << numero(c.speculare, 3) << "\n";
        // OBJ viewers expect a specular exponent, so the gloss is scaled: 0.5 becomes 64.
        mtl << "Ns " << numero(c.lucentezza * 128.0, 1) << "\nd 1\nillum 2\n";
    }
    scrivi(cartella / (m.nome + ".mtl"), mtl.str(), conto);

    // The box is widened outwards to hundredths, so rounding never cuts the figure: -1.234 becomes
    // -1.24. The floor is fixed at y = 0, whatever the lowest vertex.
    const V3 minimo{std::floor(lo.x * 100) / 100, 0.0, std::floor(lo.z * 100) / 100};
    const V3 massimo{std::ceil(hi.x * 100) / 100, std::ceil((hi.y + spazioSopra) * 100) / 100,
                     std::ceil(hi.z * 100) / 100};
    std::ostringstream json;
    json << "{\n  \"nome\": \"" << m.nome << "\",\n";
    json << "  \"testaPerno\": " << terna(m.testaPerno, 4) << ",\n";
    json << "  \"min\": " << terna(minimo, 2) << ",\n";
    json << "  \"max\": " << terna(massimo, 2) << ",\n";
    json << "  \"parti\": [\n";
    for (std::size_t p = 0; p < m.parti.size(); ++p) {
        const Parte& parte = m.parti[p];
        json << "    {\"file\": \"" << parte.file << "\", \"ruolo\": \"" << parte.ruolo
             << "\", \"gruppo\": \"" << parte.gruppo << "\", \"fase\": " << parte.fase;
        // A part without a pivot gets no "perno" key at all, rather than a null.
        if (parte.perno) json << ", \"perno\": " << terna(*parte.perno, 4);
        json << "}" << (p + 1 < m.parti.size() ? "," : "") << "\n";
    }
    json << "  ]\n}\n";
    scrivi(cartella / (m.nome + ".json"), json.str(), conto);
    return bene;
}

}  // namespace

// Exit status: 0 when every chosen model came out whole, 1 when one had an empty shell or an
// unknown material, 2 for wrong usage.
int main(int argc, char** argv) {
    // --fili N caps the worker threads (the output is the same with any number).
    std::optional<tbb::global_control> fili;
    int primo = 1;
    if (argc >= 3 && std::string(argv[1]) == "--fili") {
        // The cap holds only while this object lives, hence the optional declared at the top of
        // main. Zero, a negative number or text that is not a number counts as 1.
        fili.emplace(tbb::global_control::max_allowed_parallelism,
                     static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))));
        primo = 3;
    }
    if (argc <= primo) {
        std::fprintf(stderr, "uso: genera-personaggi [--fili N] CARTELLA [NOME...]\n");
        return 2;
    }
    // OpenVDB must register its grid types before the first grid is made, so this precedes all
    // meshing.
    openvdb::initialize();
    const std::filesystem::path cartella = argv[primo];
    // Names after the folder select models; with none, all are generated.
    const std::set<std::string> scelti(argv + primo + 1, argv + argc);
    bool bene = true;
    for (const Modello& m : tuttiIModelli()) {
        if (!scelti.empty() && !scelti.count(m.nome)) continue;
        const auto inizio = std::chrono::steady_clock::now();
        Conto conto;
        // The call stands on the left of && so that a failure in one model does not stop the next
        // from being generated.
        bene = generaModello(m, cartella / m.nome, conto) && bene;
        const double secondi =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
        std::printf("%-11s %6zu triangoli %8zu byte %6.2f s\n", m.nome.c_str(), conto.triangoli,
                    conto.byte, secondi);
    }
    return bene ? 0 : 1;
}
