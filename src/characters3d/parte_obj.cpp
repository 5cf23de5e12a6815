#include "characters3d/parte_obj.h"

#include <tiny_obj_loader.h>

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "characters3d/categoria.h"

namespace ciarlino {
namespace {

MaterialeObj materialeDi(const tinyobj::material_t& m) {
    MaterialeObj r;
    r.nome = QString::fromStdString(m.name);
    r.diffuso = {m.diffuse[0], m.diffuse[1], m.diffuse[2]};
    r.speculare = {m.specular[0], m.specular[1], m.specular[2]};
    r.lucentezza = m.shininess;
    return r;
}

std::array<float, 3> meno(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

std::array<float, 3> vettoriale(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

void normalizza(std::array<float, 3>& v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f) {
        for (float& c : v) c /= l;
    } else {
        v = {0.0f, 1.0f, 0.0f};
    }
}

// Builds one object from a tinyobj shape: vertices are the distinct (position, normal) pairs,
// faces grouped by material in order of first use.
std::optional<OggettoObj> oggettoDi(const tinyobj::shape_t& forma, const tinyobj::attrib_t& a,
                                    const std::vector<tinyobj::material_t>& materiali) {
    OggettoObj o;
    o.nome = QString::fromStdString(forma.name);
    const auto& m = forma.mesh;
    const std::size_t posizioni = a.vertices.size() / 3;
    const std::size_t normali = a.normals.size() / 3;

    // (position, normal) index pairs already made into a vertex.
    std::unordered_map<std::uint64_t, std::uint32_t> vertici;
    vertici.reserve(m.indices.size());
    std::map<int, int> pezzoDelMateriale;
    std::vector<int> posizioneDelVertice;  // for the normals computed afterwards
    bool mancaNormale = false;

    std::size_t inizio = 0;
    for (std::size_t f = 0; f < m.num_face_vertices.size(); ++f) {
        const std::size_t lati = m.num_face_vertices[f];
        if (lati != 3) {  // triangulation leaves only degenerate faces with other counts
            inizio += lati;
            continue;
        }
        std::array<std::uint32_t, 3> tri{};
        bool valido = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const tinyobj::index_t i = m.indices[inizio + k];
            if (i.vertex_index < 0 || static_cast<std::size_t>(i.vertex_index) >= posizioni) {
                valido = false;
                break;
            }
            const int n =
                (i.normal_index >= 0 && static_cast<std::size_t>(i.normal_index) < normali)
                    ? i.normal_index
                    : -1;
            const std::uint64_t chiave =
                (std::uint64_t(std::uint32_t(i.vertex_index)) << 32) | std::uint32_t(n);
            auto it = vertici.find(chiave);
            if (it == vertici.end()) {
                VerticeObj v;
                for (int c = 0; c < 3; ++c) {
                    v.posizione[c] = a.vertices[3 * i.vertex_index + c];
                    v.normale[c] = n >= 0 ? a.normals[3 * n + c] : 0.0f;
                }
                if (n < 0) mancaNormale = true;
                it = vertici.emplace(chiave, static_cast<std::uint32_t>(o.vertici.size())).first;
                o.vertici.push_back(v);
                posizioneDelVertice.push_back(n < 0 ? i.vertex_index : -1);
            }
            tri[k] = it->second;
        }
        const int idMateriale = f < m.material_ids.size() ? m.material_ids[f] : -1;
        inizio += lati;
        if (!valido) continue;

        const int chiaveMateriale =
            (idMateriale >= 0 && static_cast<std::size_t>(idMateriale) < materiali.size())
                ? idMateriale
                : -1;
        auto pit = pezzoDelMateriale.find(chiaveMateriale);
        if (pit == pezzoDelMateriale.end()) {
            pit =
                pezzoDelMateriale.emplace(chiaveMateriale, static_cast<int>(o.pezzi.size())).first;
            o.materiali.push_back(chiaveMateriale >= 0 ? materialeDi(materiali[chiaveMateriale])
                                                       : MaterialeObj{});
            o.pezzi.push_back(PezzoObj{pit->second, {}});
        }
        auto& indici = o.pezzi[pit->second].indici;
        indici.insert(indici.end(), tri.begin(), tri.end());
    }
    if (o.pezzi.empty()) return std::nullopt;

    if (mancaNormale) {
        // Smooth normals over every face that touches the position, weighted by face area.
        std::map<int, std::array<float, 3>> somma;
        for (const PezzoObj& p : o.pezzi) {
            for (std::size_t t = 0; t + 2 < p.indici.size(); t += 3) {
                const auto& v0 = o.vertici[p.indici[t]].posizione;
                const auto n = vettoriale(meno(o.vertici[p.indici[t + 1]].posizione, v0),
                                          meno(o.vertici[p.indici[t + 2]].posizione, v0));
                for (int k = 0; k < 3; ++k) {
                    const int pos = posizioneDelVertice[p.indici[t + k]];
                    if (pos < 0) continue;
                    auto& s = somma[pos];
                    for (int c = 0; c < 3; ++c) s[c] += n[c];
                }
            }
        }
        for (std::size_t v = 0; v < o.vertici.size(); ++v) {
            const int pos = posizioneDelVertice[v];
            if (pos < 0) continue;
            o.vertici[v].normale = somma[pos];
            normalizza(o.vertici[v].normale);
        }
    }
    return o;
}

}  // namespace

std::optional<ParteObj> leggiParteObj(const QString& percorso) {
    if (!QFileInfo(percorso).isFile()) return std::nullopt;
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = false;
    config.mtl_search_path = QFileInfo(percorso).absolutePath().toStdString();
    tinyobj::ObjReader lettore;
    if (!lettore.ParseFromFile(QFile::encodeName(percorso).toStdString(), config)) {
        qCDebug(lcCharacters3d) << "obj" << percorso << QString::fromStdString(lettore.Error());
        return std::nullopt;
    }
    if (!lettore.Warning().empty()) {
        qCDebug(lcCharacters3d) << "obj" << percorso << QString::fromStdString(lettore.Warning());
    }
    ParteObj parte;
    for (const tinyobj::shape_t& forma : lettore.GetShapes()) {
        auto o = oggettoDi(forma, lettore.GetAttrib(), lettore.GetMaterials());
        if (o) parte.oggetti.push_back(std::move(*o));
    }
    if (parte.oggetti.empty()) return std::nullopt;
    return parte;
}

}  // namespace ciarlino
