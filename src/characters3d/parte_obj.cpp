/*
 * Turns a Wavefront OBJ file into indexed triangle meshes, one for each shape that yields a
 * triangle. The tinyobj reader parses and triangulates; each shape then goes through a builder of
 * its own, which welds corners with the same position and normal into one vertex and sorts the
 * triangles into pieces by material. Normals the file lacks are computed last, since they need all
 * the kept triangles of the shape. A bad position index drops its triangle, while a bad normal or
 * material index counts as none given.
 */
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

// The name is set here even when it is empty, so a `MaterialeObj` without one comes only from
// faces that have no known material.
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

// Cross product, left at its own length: for two edges of a triangle that is twice the area, which
// gives `lisciaNormali` its weights. Edges (1,0,0) and (0,1,0) give (0,0,1).
std::array<float, 3> vettoriale(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

void normalizza(std::array<float, 3>& v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f) {
        for (float& c : v) c /= l;
    } else {
        // A sum of zero, from degenerate faces or faces that cancel out, has no direction; up
        // stands in, so that no division by zero puts NaN in the mesh.
        v = {0.0f, 1.0f, 0.0f};
    }
}

// One object in the making from a tinyobj shape: vertices are the distinct (position, normal)
// pairs, faces grouped by material in order of first use.
class Assemblaggio {
public:
    // Keeps references to `a` and `materiali`, which must outlive the builder. `indici` is the
    // shape's corner count, the most vertices it can need, and only sizes the table.
    Assemblaggio(const tinyobj::attrib_t& a, const std::vector<tinyobj::material_t>& materiali,
                 std::size_t indici)
        : a_(a),
          materiali_(materiali),
          posizioni_(a.vertices.size() / 3),
          normali_(a.normals.size() / 3) {
        vertici_.reserve(indici);
    }

    // The face's three vertices, made as needed, in order; nothing as soon as one has no
    // position (the vertices made before it stay).
    std::optional<std::array<std::uint32_t, 3>> triangolo(const tinyobj::index_t* angoli) {
        std::array<std::uint32_t, 3> tri{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto v = vertice(angoli[k]);
            if (!v) return std::nullopt;
            tri[k] = *v;
        }
        return tri;
    }

    // Adds a triangle to the piece of its material (one without a known material has a piece
    // of its own, with the default material).
    void aggiungi(const std::array<std::uint32_t, 3>& tri, int idMateriale) {
        // Ids outside the library all become −1 and so share one piece: with two materials, 0 and
        // 1 stand, while −1 and 7 both give −1.
        const int chiave =
            (idMateriale >= 0 && static_cast<std::size_t>(idMateriale) < materiali_.size())
                ? idMateriale
                : -1;
        auto pit = pezzoDelMateriale_.find(chiave);
        if (pit == pezzoDelMateriale_.end()) {
            // The new piece's index is the list's size before it grows. Both lists grow together,
            // so a piece and its material keep the same index: ids 3, 0, 3 make piece 0 for
            // material 3 and piece 1 for material 0.
            pit = pezzoDelMateriale_.emplace(chiave, static_cast<int>(o_.pezzi.size())).first;
            o_.materiali.push_back(chiave >= 0 ? materialeDi(materiali_[chiave]) : MaterialeObj{});
            o_.pezzi.push_back(PezzoObj{pit->second, {}});
        }
        auto& indici = o_.pezzi[pit->second].indici;
        indici.insert(indici.end(), tri.begin(), tri.end());
    }

    // The object, with smooth normals where the file gave none; nothing without a face.
    std::optional<OggettoObj> finisci(QString nome) {
        if (o_.pezzi.empty()) return std::nullopt;
        if (mancaNormale_) lisciaNormali();
        o_.nome = std::move(nome);
        // Moves the object out and leaves the builder spent: call this once, after the last
        // triangle.
        return std::move(o_);
    }

private:
    std::optional<std::uint32_t> vertice(const tinyobj::index_t& i) {
        if (i.vertex_index < 0 || static_cast<std::size_t>(i.vertex_index) >= posizioni_)
            return std::nullopt;
        const int n = (i.normal_index >= 0 && static_cast<std::size_t>(i.normal_index) < normali_)
                          ? i.normal_index
                          : -1;
        // Position in the high 32 bits, normal in the low ones: position 2 with normal 5 gives
        // 0x0000000200000005. A missing normal (−1) becomes 0xFFFFFFFF; without the cast to 32
        // bits first, its sign would spread over the position.
        const std::uint64_t chiave =
            (std::uint64_t(std::uint32_t(i.vertex_index)) << 32) | std::uint32_t(n);
        auto it = vertici_.find(chiave);
        if (it != vertici_.end()) return it->second;
        VerticeObj v;
        for (int c = 0; c < 3; ++c) {
            v.posizione[c] = a_.vertices[3 * i.vertex_index + c];
            v.normale[c] = n >= 0 ? a_.normals[3 * n + c] : 0.0f;
        }
        if (n < 0) mancaNormale_ = true;
        const auto indice = static_cast<std::uint32_t>(o_.vertici.size());
        vertici_.emplace(chiave, indice);
        o_.vertici.push_back(v);
        // Grows in step with `o_.vertici`, so one index serves both; −1 marks a vertex whose
        // normal came from the file and must be left alone.
        posizioneDelVertice_.push_back(n < 0 ? i.vertex_index : -1);
        return indice;
    }

    // Smooth normals over every face that touches the position, weighted by face area.
    void lisciaNormali() {
        std::map<int, std::array<float, 3>> somma;
        for (const PezzoObj& p : o_.pezzi) {
            for (std::size_t t = 0; t + 2 < p.indici.size(); t += 3) {
                const auto& v0 = o_.vertici[p.indici[t]].posizione;
                const auto n = vettoriale(meno(o_.vertici[p.indici[t + 1]].posizione, v0),
                                          meno(o_.vertici[p.indici[t + 2]].posizione, v0));
                for (int k = 0; k < 3; ++k) {
                    const int pos = posizioneDelVertice_[p.indici[t + k]];
                    // A corner with its own normal takes no part: a face counts towards a position
                    // only through corners that lack one.
                    if (pos < 0) continue;
                    auto& s = somma[pos];
                    for (int c = 0; c < 3; ++c) s[c] += n[c];
                }
            }
        }
        for (std::size_t v = 0; v < o_.vertici.size(); ++v) {
            const int pos = posizioneDelVertice_[v];
            if (pos < 0) continue;
            // A vertex left over from a dropped triangle may have no sum; the map then gives zero,
            // which `normalizza` turns into up.
            o_.vertici[v].normale = somma[pos];
            normalizza(o_.vertici[v].normale);
        }
    }

    const tinyobj::attrib_t& a_;
    const std::vector<tinyobj::material_t>& materiali_;
    const std::size_t posizioni_;
    const std::size_t normali_;
    OggettoObj o_;
    // (position, normal) index pairs already made into a vertex.
    std::unordered_map<std::uint64_t, std::uint32_t> vertici_;
    // Material id, or −1, to the index of its piece.
    std::map<int, int> pezzoDelMateriale_;
    std::vector<int> posizioneDelVertice_;  // without a normal: its position, for the smoothing
    bool mancaNormale_ = false;
};

// Builds one object from a tinyobj shape.
std::optional<OggettoObj> oggettoDi(const tinyobj::shape_t& forma, const tinyobj::attrib_t& a,
                                    const std::vector<tinyobj::material_t>& materiali) {
    const auto& m = forma.mesh;
    Assemblaggio oggetto(a, materiali, m.indices.size());
    std::size_t inizio = 0;
    for (std::size_t f = 0; f < m.num_face_vertices.size(); ++f) {
        const std::size_t lati = m.num_face_vertices[f];
        // Triangulation leaves only degenerate faces with other counts.
        if (lati == 3) {
            const int idMateriale = f < m.material_ids.size() ? m.material_ids[f] : -1;
            if (const auto tri = oggetto.triangolo(&m.indices[inizio]))
                oggetto.aggiungi(*tri, idMateriale);
        }
        // Skipped faces advance the start too, because the corners of all faces lie in one flat
        // list: sides 3, 4, 3 start at 0, 3 and 7.
        inizio += lati;
    }
    return oggetto.finisci(QString::fromStdString(forma.name));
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
    // A warning is only logged; the shapes that were read are still used.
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
