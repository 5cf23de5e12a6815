/*
 * Turns a character's folder into a template: the description is decoded first, then each part
 * file it names is read into a node tree and painted. A part that fails is logged and left out,
 * and the character still counts as loaded while at least one part remains. Only such successes
 * enter the cache, which later calls consult before touching the disk.
 */
#include "characters3d/caricatore_personaggi.h"

#include <QFile>
#include <algorithm>

#include "characters3d/materiali_personaggi.h"
#include "characters3d/parte_obj.h"
#include "characters3d/risorse_personaggi.h"

namespace ciarlino {
namespace {

// Colours are clamped to 0–1 because the file may hold other values. An exponent of 32 gives a
// shininess of 0.25, and 128 or more gives 1.
std::shared_ptr<Materiale> materialeDelFile(const MaterialeObj& m) {
    auto materiale = Materiale::crea(
        QColor::fromRgbF(std::clamp(m.diffuso[0], 0.f, 1.f), std::clamp(m.diffuso[1], 0.f, 1.f),
                         std::clamp(m.diffuso[2], 0.f, 1.f)),
        QColor::fromRgbF(std::clamp(m.speculare[0], 0.f, 1.f), std::clamp(m.speculare[1], 0.f, 1.f),
                         std::clamp(m.speculare[2], 0.f, 1.f)),
        std::clamp(m.lucentezza / 128.0, 0.0, 1.0));  // Ns is the highlight's exponent
    materiale->nome = m.nome;
    return materiale;
}

std::shared_ptr<Nodo> nodoDellOggetto(const OggettoObj& o) {
    auto dati = std::make_shared<DatiMesh>();
    dati->posizioni.reserve(o.vertici.size());
    dati->normali.reserve(o.vertici.size());
    // Positions and normals grow together, so one index addresses both.
    for (const VerticeObj& v : o.vertici) {
        dati->posizioni.emplace_back(v.posizione[0], v.posizione[1], v.posizione[2]);
        dati->normali.emplace_back(v.normale[0], v.normale[1], v.normale[2]);
    }
    std::vector<std::shared_ptr<Materiale>> materiali;
    for (const PezzoObj& p : o.pezzi) {
        dati->parti.push_back(DatiMesh::Parte{p.indici});
        // Pushed in step with dati->parti, so entry i here belongs to part i. A file material used
        // by two pieces is converted once for each.
        materiali.push_back(materialeDelFile(o.materiali[p.materiale]));
    }
    auto geometria = Geometria::mesh(std::move(dati));
    geometria->impostaMateriali(std::move(materiali));
    auto nodo = Nodo::crea(std::move(geometria));
    nodo->nome = o.nome;
    return nodo;
}

}  // namespace

std::shared_ptr<Nodo> caricaParte(const QString& percorso, const QString& nome) {
    if (percorso.isEmpty()) return nullptr;
    const auto parte = leggiParteObj(percorso);
    if (!parte) return nullptr;
    auto nodo = Nodo::crea();
    nodo->nome = nome;
    for (const OggettoObj& o : parte->oggetti) nodo->aggiungiFiglio(nodoDellOggetto(o));
    return nodo;
}

CaricatorePersonaggi::CaricatorePersonaggi(QString cartella, Scrittore registro)
    : cartella_(std::move(cartella)), registro_(std::move(registro)) {}

CaricatorePersonaggi& CaricatorePersonaggi::condiviso() {
    static CaricatorePersonaggi caricatore(cartellaPersonaggiPredefinita(), Scrittore());
    return caricatore;
}

void CaricatorePersonaggi::scriviCondivisoSu(Scrittore registro) {
    // Replaces the writer only: the cache stays, and characters loaded earlier are not reported
    // again.
    condiviso().registro_ = std::move(registro);
}

std::shared_ptr<const PersonaggioCaricato> CaricatorePersonaggi::carica(const QString& nome) {
    if (const auto it = cache_.find(nome); it != cache_.end()) return it->second;
    const auto scrivi = [this](const QString& riga) {
        if (registro_) registro_(riga);
    };
    const QString prefisso = QStringLiteral("personaggio ") + nome;

    std::optional<DatiPersonaggio> dati;
    if (const QString percorso = percorsoDescrizione(cartella_, nome); !percorso.isEmpty()) {
        QFile f(percorso);
        if (f.open(QIODevice::ReadOnly)) dati = decodificaPersonaggio(f.readAll());
    }
    if (!dati) {
        scrivi(prefisso + QStringLiteral(": file json non trovato o non valido"));
        return nullptr;
    }

    auto caricato = std::make_shared<PersonaggioCaricato>();
    for (const DatiParte& p : dati->parti) {
        auto nodo = caricaParte(percorsoParte(cartella_, nome, p.file), p.file);
        if (!nodo) {
            scrivi(prefisso + QStringLiteral(": parte non caricata: ") + p.file);
            continue;
        }
        // Painting happens once, on the template, before it is shared through the cache.
        applicaMateriali(*nodo, registro_);
        caricato->nodi[p.file] = std::move(nodo);
    }
    // A description with an empty part list also ends here, without a log line.
    if (caricato->nodi.empty()) return nullptr;

    // Moved only now, because the loop above still reads the parts from dati.
    caricato->dati = std::move(*dati);
    // The count is of distinct files: three loaded parts, two of them naming the same file, are
    // reported as 2.
    scrivi(prefisso + QStringLiteral(" caricato: ") + QString::number(caricato->nodi.size()) +
           QStringLiteral(" parti"));
    cache_[nome] = caricato;
    return caricato;
}

}  // namespace ciarlino
