/*
 * Decodes a character's JSON description by running each field through a small typed reader that
 * returns nothing on a mismatch. The readers build on each other, from number lists to triples to
 * whole parts, and one empty result anywhere makes the whole decoding return nothing. Callers
 * therefore get a complete description or none.
 */
#include "characters3d/dati_personaggio.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace ciarlino {
namespace {

// A missing key reads as an undefined value, which is not a string, so absent and wrongly typed
// fields end alike.
std::optional<QString> testo(const QJsonObject& o, const char* chiave) {
    const QJsonValue v = o.value(QLatin1String(chiave));
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

// A JSON number with no fractional part that fits an int: 2 and 2.0 are integers, 1.5 is not.
std::optional<int> intero(const QJsonObject& o, const char* chiave) {
    const QJsonValue v = o.value(QLatin1String(chiave));
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    // Must come before the cast, as converting a double outside the range of int is undefined
    // behaviour.
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(d);
}

// The whole list is checked, not just the first `almeno` entries: [1, 2, "x"] fails even when two
// numbers would do.
std::optional<std::vector<double>> numeri(const QJsonValue& v, qsizetype almeno) {
    if (!v.isArray()) return std::nullopt;
    const QJsonArray a = v.toArray();
    if (a.size() < almeno) return std::nullopt;
    std::vector<double> risultato;
    risultato.reserve(a.size());
    for (const QJsonValue& e : a) {
        if (!e.isDouble()) return std::nullopt;
        risultato.push_back(e.toDouble());
    }
    return risultato;
}

std::optional<std::array<double, 3>> terna(const QJsonValue& v) {
    const auto n = numeri(v, 3);
    if (!n) return std::nullopt;
    // Indexing is within bounds because numeri has already refused lists shorter than 3; [1, 2, 3,
    // 4] gives {1, 2, 3}.
    return std::array<double, 3>{(*n)[0], (*n)[1], (*n)[2]};
}

std::optional<DatiParte> parte(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    const auto file = testo(o, "file");
    const auto ruolo = testo(o, "ruolo");
    const auto gruppo = testo(o, "gruppo");
    const auto fase = intero(o, "fase");
    if (!file || !ruolo || !gruppo || !fase) return std::nullopt;
    DatiParte p{*file, *ruolo, *gruppo, *fase, std::nullopt};
    const QJsonValue perno = o.value(QLatin1String("perno"));
    // Only an absent or null pivot means none; one that is present but malformed rejects the part.
    if (!perno.isUndefined() && !perno.isNull()) {
        p.perno = terna(perno);
        if (!p.perno) return std::nullopt;
    }
    return p;
}

}  // namespace

std::optional<DatiPersonaggio> decodificaPersonaggio(const QByteArray& json) {
    QJsonParseError errore{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &errore);
    if (errore.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();

    const auto nome = testo(o, "nome");
    const auto testaPerno = terna(o.value(QLatin1String("testaPerno")));
    auto min = numeri(o.value(QLatin1String("min")), 2);
    auto max = numeri(o.value(QLatin1String("max")), 2);
    const QJsonValue parti = o.value(QLatin1String("parti"));
    // toArray would turn another type into an empty list, so the type is tested here. An array
    // with no entries passes.
    if (!nome || !testaPerno || !min || !max || !parti.isArray()) return std::nullopt;

    DatiPersonaggio d{*nome, *testaPerno, std::move(*min), std::move(*max), {}};
    const QJsonArray elenco = parti.toArray();
    d.parti.reserve(elenco.size());
    for (const QJsonValue& v : elenco) {
        auto p = parte(v);
        if (!p) return std::nullopt;
        d.parti.push_back(std::move(*p));
    }
    return d;
}

}  // namespace ciarlino
