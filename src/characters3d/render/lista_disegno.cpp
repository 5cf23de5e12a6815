#include "characters3d/render/lista_disegno.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "characters3d/scena.h"

namespace ciarlino {
namespace {

// Segments around for a round shape `raggioPixel` device pixels wide at device pixel ratio
// `rapporto`: a polygon of n sides strays r·(1 − cos(π/n)) from its circle, kept under a
// quarter of a pixel as the eye sees it (of a device pixel at ratio 1, of two at ratio 2),
// which the four samples smooth away. A few steps only, so that the shapes of a figure share
// their meshes.
int segmentiPerRaggio(double raggioPixel, double rapporto) {
    const double scarto = 0.25 * std::max(1.0, rapporto);
    constexpr int passi[] = {8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48};
    if (!(raggioPixel > scarto)) return passi[0];
    const double n = std::numbers::pi / std::acos(1.0 - scarto / raggioPixel);
    for (int p : passi)
        if (p >= n) return p;
    return 48;
}

QVector3D lineare(const QColor& c) {
    return QVector3D(linearDaSrgb(float(c.redF())), linearDaSrgb(float(c.greenF())),
                     linearDaSrgb(float(c.blueF())));
}

// A light's contribution at full strength times intensity / 1000.
QVector3D forza(const Luce& l) { return lineare(l.colore) * float(l.intensita / 1000.0); }

int calcolaVerso(const DatiMesh& m) {
    // Vertices split along a seam (same place, another normal) are one corner here.
    std::map<std::tuple<float, float, float>, std::uint32_t> saldati;
    std::vector<std::uint32_t> angolo(m.posizioni.size());
    for (std::size_t i = 0; i < m.posizioni.size(); ++i) {
        const QVector3D& p = m.posizioni[i];
        angolo[i] = saldati.emplace(std::tuple(p.x(), p.y(), p.z()), std::uint32_t(saldati.size()))
                        .first->second;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> lati;
    double volume = 0;
    for (const auto& parte : m.parti) {
        if (parte.indici.size() % 3 != 0) return 0;
        for (std::size_t i = 0; i < parte.indici.size(); i += 3) {
            std::uint32_t v[3];
            for (int k = 0; k < 3; ++k) {
                if (parte.indici[i + k] >= angolo.size()) return 0;
                v[k] = angolo[parte.indici[i + k]];
            }
            if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) return 0;
            for (int k = 0; k < 3; ++k)
                if (++lati[{v[k], v[(k + 1) % 3]}] > 1) return 0;
            const QVector3D& a = m.posizioni[parte.indici[i]];
            const QVector3D& b = m.posizioni[parte.indici[i + 1]];
            const QVector3D& c = m.posizioni[parte.indici[i + 2]];
            volume += double(QVector3D::dotProduct(a, QVector3D::crossProduct(b, c)));
        }
    }
    if (lati.empty()) return 0;
    for (const auto& [lato, volte] : lati)
        if (!lati.contains({lato.second, lato.first})) return 0;
    return volume > 0 ? 1 : volume < 0 ? -1 : 0;
}

}  // namespace

float linearDaSrgb(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float srgbDaLineare(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c < 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

int versoChiuso(const std::shared_ptr<const DatiMesh>& mesh) {
    // Plain values only: nothing here touches Qt when the process ends.
    struct Noto {
        std::weak_ptr<const DatiMesh> mesh;
        int verso;
    };
    static std::map<const DatiMesh*, Noto> noti;
    auto& n = noti[mesh.get()];
    // A mesh freed since and another made at the same address is a different mesh.
    if (n.mesh.lock() != mesh) {
        std::erase_if(noti, [](const auto& v) { return v.second.mesh.expired(); });
        noti[mesh.get()] = Noto{mesh, calcolaVerso(*mesh)};
        return noti[mesh.get()].verso;
    }
    return n.verso;
}

ListaDisegno componiLista(const Scena& scena, const Nodo& nodoCamera, QSize pixel,
                          double rapporto) {
    ListaDisegno lista;
    lista.pixel = pixel;
    lista.sfondo = scena.sfondo;
    if (pixel.isEmpty() || !nodoCamera.camera) return lista;
    const Camera& camera = *nodoCamera.camera;
    const QMatrix4x4 vista = nodoCamera.trasformazioneMondo().inverted();
    lista.proiezione = camera.proiezione(double(pixel.width()) / pixel.height());
    lista.ortografica = camera.ortografica;

    // Scene units to device pixels, for the size of round shapes on screen.
    const double pixelPerUnita =
        camera.ortografica ? pixel.height() / (2 * camera.scalaOrtografica) : 0.0;
    std::vector<std::pair<float, VoceDisegno>> voci;  // with the depth of the shape's centre
    std::vector<std::pair<const Nodo*, QMatrix4x4>> pila{
        {scena.radice().get(), scena.radice()->trasformazione()}};
    while (!pila.empty()) {
        auto [nodo, mondo] = pila.back();
        pila.pop_back();
        if (nodo->luce) {
            const Luce& l = *nodo->luce;
            switch (l.tipo) {
                case Luce::Tipo::ambiente:
                    lista.ambiente += forza(l);
                    break;
                case Luce::Tipo::direzionale:
                    // Towards the light: the opposite of the node's −z.
                    lista.direzionali.push_back(
                        {(vista * mondo).mapVector({0, 0, 1}).normalized(), forza(l)});
                    break;
                case Luce::Tipo::omni:
                    lista.omni.push_back({(vista * mondo).map(QVector3D(0, 0, 0)), forza(l)});
                    break;
            }
        }
        if (const Geometria* g = nodo->geometria.get()) {
            auto dati = g->triangoli();
            if (g->tipo() != Geometria::Tipo::mesh && pixelPerUnita > 0) {
                const double scala = std::max({mondo.column(0).toVector3D().length(),
                                               mondo.column(1).toVector3D().length(),
                                               mondo.column(2).toVector3D().length()});
                dati = g->triangoliCon(segmentiPerRaggio(g->raggio() * scala * pixelPerUnita, rapporto));
            }
            if (dati && !dati->parti.empty()) {
                VoceDisegno v;
                v.mesh = dati;
                v.modelloVista = vista * mondo * g->adattamento();
                const QMatrix3x3 n = v.modelloVista.normalMatrix();
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) v.normali[std::size_t(r * 3 + c)] = n(r, c);
                for (std::size_t i = 0; i < dati->parti.size(); ++i) {
                    const auto m = g->materialePerParte(i);
                    const Materiale predefinito;
                    const Materiale& mm = m ? *m : predefinito;
                    v.materiali.push_back(
                        {lineare(mm.diffuso), lineare(mm.speculare), float(mm.esponente())});
                }
                // The built-in shapes are closed and wound counter-clockwise seen from outside;
                // loaded meshes may be open or wound either way, and are drawn on both sides
                // unless found closed. A mirroring transform turns the winding round.
                const int verso = g->tipo() == Geometria::Tipo::mesh ? versoChiuso(dati) : 1;
                const bool specchio = v.modelloVista.determinant() < 0;
                v.soloDavanti = verso != 0;
                v.davantiAntiorario = (verso < 0) == specchio;
                voci.emplace_back(v.modelloVista.map(QVector3D(0, 0, 0)).z(), std::move(v));
            }
        }
        const auto& figli = nodo->figli();
        for (auto it = figli.rbegin(); it != figli.rend(); ++it)
            pila.push_back({it->get(), mondo * (*it)->trasformazione()});
    }
    // Nearest first, so that the depth test spares shading what is hidden behind.
    std::stable_sort(voci.begin(), voci.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    lista.voci.reserve(voci.size());
    for (auto& [z, v] : voci) lista.voci.push_back(std::move(v));
    return lista;
}

}  // namespace ciarlino
