/*
 * Builds accessibility trees in memory and reads timelines of them from JSON. The builder methods
 * fill a node, which then answers reads from what it holds and records the actions tried on it and
 * the last position set. AlberoInMemoria turns its public fields into an application node whenever
 * it is asked for one. caricaCronologia checks a fixture from the root down, passes the windows to
 * the recursive leggiElemento, and gives up at the first error with one message.
 */
#include "comune/scrittore.h"
#include "intake/albero_in_memoria.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace ciarlino {

// Appends without looking for the name: attributo returns the first match, so a second value under
// the same name stays hidden behind the first.
NodoInMemoria& NodoInMemoria::conTesto(const QString& nome, const QString& valore) {
    attributi_.emplace_back(nome, ValoreAX::diTesto(valore));
    return *this;
}

NodoInMemoria& NodoInMemoria::conAltro(const QString& nome, const QString& descrizione) {
    attributi_.emplace_back(nome, ValoreAX::diAltro(descrizione));
    return *this;
}

// Children have their own slot, shared with conFiglio: a list given here replaces the children
// added before, and later conFiglio calls extend it. Under another name the list is an ordinary
// attribute.
NodoInMemoria& NodoInMemoria::conElementi(const QString& nome, QList<Elemento> elementi) {
    if (nome == AX::Children) {
        figli_ = std::move(elementi);
    } else {
        attributi_.emplace_back(nome, ValoreAX::diElementi(std::move(elementi)));
    }
    return *this;
}

NodoInMemoria& NodoInMemoria::conAzioni(QStringList azioni) {
    azioni_ = std::move(azioni);
    return *this;
}

// The name is not added to azioni_: it makes eseguiAzione answer false without changing what
// nomiAzioni lists.
NodoInMemoria& NodoInMemoria::conAzioneCheFallisce(const QString& nome) {
    fallite_.insert(nome);
    return *this;
}

NodoInMemoria& NodoInMemoria::conFiglio(Elemento figlio) {
    // Until a first child or list is given figli_ is nullopt, which attributo reports as no value,
    // unlike an empty list.
    if (!figli_) figli_.emplace();
    figli_->append(std::move(figlio));
    return *this;
}

NodoInMemoria& NodoInMemoria::conHash(quint64 h) {
    hash_ = h;
    return *this;
}

NodoInMemoria& NodoInMemoria::conPosizioneImpostabile(std::optional<bool> impostabile) {
    impostabile_ = impostabile;
    return *this;
}

// attributi_ is searched before figli_, so a plain attribute named AXChildren hides the real
// children.
std::optional<ValoreAX> NodoInMemoria::attributo(const QString& nome) const {
    for (const auto& [chiave, valore] : attributi_)
        if (chiave == nome) return valore;
    if (figli_ && nome == AX::Children) return ValoreAX::diElementi(*figli_);
    return std::nullopt;
}

bool NodoInMemoria::eseguiAzione(const QString& nome) {
    // Recorded before the outcome is known, so azioniTentate holds refused attempts too. With
    // azioni_ holding just Close and fallite_ empty, Close gives true and AXPress false, and both
    // are recorded.
    tentate_.append(nome);
    return azioni_ && azioni_->contains(nome) && !fallite_.contains(nome);
}

bool NodoInMemoria::impostaPosizione(QPointF punto) {
    // An unknown answer (nullopt) counts as not settable. A refused position leaves posizione_ as
    // it was, so unlike a refused action it leaves no trace.
    if (!impostabile_.value_or(false)) return false;
    posizione_ = punto;
    return true;
}

bool AlberoInMemoria::fidato(bool chiedi) {
    if (chiedi) ++richiesteFiducia;
    return fidatoValore;
}

Elemento AlberoInMemoria::appCentroNotifiche() {
    if (!processo) return nullptr;
    // A new node per call, so anything recorded on it is lost with it. The window handles are
    // shared with finestre, so what is done to a window lasts between polls.
    auto app = NodoInMemoria::crea();
    app->conTesto(AX::Role, QStringLiteral("AXApplication"));
    // With finestre at nullopt the attribute is left out and AXWindows reads as no value; an empty
    // list is set and reads as no windows.
    if (finestre) app->conElementi(AX::Windows, *finestre);
    return app;
}

namespace {

// Reads one fixture element; the path names it in error messages ("finestre[0].figli[2]").
Elemento leggiElemento(const QJsonValue& v, const QString& dove, qsizetype posizione,
                       QString* errore) {
    // Needs a non-null errore, which caricaCronologia guarantees. The null result is what tells
    // the caller to stop.
    const auto sbaglia = [&](const QString& cosa) {
        *errore = dove + QStringLiteral(": ") + cosa;
        return nullptr;
    };
    if (!v.isObject()) return sbaglia(QStringLiteral("un elemento deve essere un oggetto"));
    const QJsonObject o = v.toObject();
    static const QSet<QString> chiaviNote = {QStringLiteral("attributi"),
                                             QStringLiteral("azioni"),
                                             QStringLiteral("figli"),
                                             QStringLiteral("hash"),
                                             QStringLiteral("posizioneImpostabile"),
                                             QStringLiteral("azioniCheFalliscono")};
    // An unknown key is an error, so a misspelled optional key cannot pass for an absent one.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!chiaviNote.contains(it.key()))
            return sbaglia(QStringLiteral("chiave sconosciuta \"%1\"").arg(it.key()));

    auto nodo = NodoInMemoria::crea();
    // The default identity is the index among the siblings, replaced below when the fixture gives
    // a hash. The window at index 0 of two snapshots thus counts as the same window; a fixture
    // where windows shift places needs explicit hashes to keep them apart.
    nodo->conHash(static_cast<quint64>(posizione));
    if (o.contains(u"attributi")) {
        if (!o[u"attributi"].isObject())
            return sbaglia(QStringLiteral("\"attributi\" deve essere un oggetto"));
        const QJsonObject attributi = o[u"attributi"].toObject();
        for (auto it = attributi.begin(); it != attributi.end(); ++it) {
            const QJsonValue a = it.value();
            if (a.isString())
                nodo->conTesto(it.key(), a.toString());
            else if (a.isBool())
                nodo->conAltro(it.key(),
                               testoBooleano(a.toBool()));
            else if (a.isDouble())
                nodo->conAltro(it.key(), QString::number(a.toDouble(), 'g', 17));
            else
                return sbaglia(
                    QStringLiteral(
                        "l'attributo \"%1\" deve essere un testo, un numero o un booleano")
                        .arg(it.key()));
        }
    }
    // Stops at the first item that is not a text, possibly with out partly filled; both callers
    // then drop the whole element.
    const auto listaDiTesti = [&](const char16_t* chiave, QStringList* out) {
        const QJsonValue a = o[chiave];
        if (!a.isArray()) return false;
        for (const QJsonValue& x : a.toArray()) {
            if (!x.isString()) return false;
            out->append(x.toString());
        }
        return true;
    };
    // Without this key the action names stay unreadable (nullopt); an empty list means readable,
    // with no actions.
    if (o.contains(u"azioni")) {
        QStringList azioni;
        if (!listaDiTesti(u"azioni", &azioni))
            return sbaglia(QStringLiteral("\"azioni\" deve essere una lista di testi"));
        nodo->conAzioni(azioni);
    }
    if (o.contains(u"azioniCheFalliscono")) {
        QStringList fallite;
        if (!listaDiTesti(u"azioniCheFalliscono", &fallite))
            return sbaglia(
                QStringLiteral("\"azioniCheFalliscono\" deve essere una lista di testi"));
        for (const QString& a : fallite) nodo->conAzioneCheFallisce(a);
    }
    if (o.contains(u"hash")) {
        const QJsonValue h = o[u"hash"];
        const double d = h.toDouble(-1);
        // A value that is not a number becomes -1 and is refused. The floor test rejects fractions
        // such as 1.5, and the upper bound is 2^53, up to which a double holds each integer
        // exactly, so the cast to quint64 loses nothing.
        if (!h.isDouble() || d < 0 || d != std::floor(d) || d > 9007199254740992.0)
            return sbaglia(QStringLiteral("\"hash\" deve essere un intero non negativo"));
        nodo->conHash(static_cast<quint64>(d));
    }
    // A fixture can say true or false here, not "unknown"; without the key the node keeps its
    // default, false.
    if (o.contains(u"posizioneImpostabile")) {
        if (!o[u"posizioneImpostabile"].isBool())
            return sbaglia(QStringLiteral("\"posizioneImpostabile\" deve essere un booleano"));
        nodo->conPosizioneImpostabile(o[u"posizioneImpostabile"].toBool());
    }
    if (o.contains(u"figli")) {
        if (!o[u"figli"].isArray())
            return sbaglia(QStringLiteral("\"figli\" deve essere una lista di elementi"));
        const QJsonArray figli = o[u"figli"].toArray();
        QList<Elemento> lista;
        for (qsizetype i = 0; i < figli.size(); ++i) {
            // The path grows with the depth, so an error two levels down reads like
            // istantanee[2].finestre[0].figli[1].
            Elemento figlio =
                leggiElemento(figli[i], dove + QStringLiteral(".figli[%1]").arg(i), i, errore);
            // The inner call has already set errore; calling sbaglia here would overwrite the
            // precise path with the parent's.
            if (!figlio) return nullptr;
            lista.append(std::move(figlio));
        }
        nodo->conElementi(AX::Children, std::move(lista));
    }
    return nodo;
}

}  // namespace

std::optional<Cronologia> caricaCronologia(const QByteArray& json, QString* errore) {
    QString scarto;
    // A caller may pass null: messages then go to a local string, and the code below can write
    // without checking.
    if (!errore) errore = &scarto;
    const auto sbaglia = [&](const QString& cosa) {
        *errore = cosa;
        return std::nullopt;
    };
    QJsonParseError analisi;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &analisi);
    if (analisi.error != QJsonParseError::NoError)
        return sbaglia(QStringLiteral("JSON non valido alla posizione %1: %2")
                           .arg(analisi.offset)
                           .arg(analisi.errorString()));
    if (!doc.isObject()) return sbaglia(QStringLiteral("il documento deve essere un oggetto"));
    const QJsonObject radice = doc.object();
    for (auto it = radice.begin(); it != radice.end(); ++it)
        if (it.key() != u"istantanee" && it.key() != u"nascondi")
            return sbaglia(QStringLiteral("chiave sconosciuta \"%1\"").arg(it.key()));

    Cronologia cronologia;
    if (radice.contains(u"nascondi")) {
        if (!radice[u"nascondi"].isBool())
            return sbaglia(QStringLiteral("\"nascondi\" deve essere un booleano"));
        cronologia.nascondi = radice[u"nascondi"].toBool();
    }
    // This key is required: when absent it reads as undefined, which is not an array. An empty
    // list is accepted and gives a timeline with no snapshots.
    if (!radice[u"istantanee"].isArray())
        return sbaglia(QStringLiteral("\"istantanee\" deve essere una lista"));
    const QJsonArray istantanee = radice[u"istantanee"].toArray();
    for (qsizetype i = 0; i < istantanee.size(); ++i) {
        const QString dove = QStringLiteral("istantanee[%1]").arg(i);
        if (!istantanee[i].isObject())
            return sbaglia(dove + QStringLiteral(": deve essere un oggetto"));
        const QJsonObject o = istantanee[i].toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key() != u"t" && it.key() != u"fidato" && it.key() != u"processo" &&
                it.key() != u"finestre")
                return sbaglia(dove + QStringLiteral(": chiave sconosciuta \"%1\"").arg(it.key()));
        Istantanea ist;
        // A missing t fails the first test. The range is settled before the order check below
        // compares it.
        if (!o[u"t"].isDouble() || !std::isfinite(o[u"t"].toDouble()) || o[u"t"].toDouble() < 0)
            return sbaglia(dove +
                           QStringLiteral(": \"t\" deve essere un numero di secondi non negativo"));
        ist.t = o[u"t"].toDouble();
        // Equal times pass: 0, 0.3, 0.3 is accepted, while 0.3 followed by 0.2 is refused.
        if (!cronologia.istantanee.isEmpty() && ist.t < cronologia.istantanee.last().t)
            return sbaglia(dove +
                           QStringLiteral(": le istantanee devono essere in ordine di tempo"));
        // Pairs each key with the field it fills. An absent key leaves the field at its default,
        // true, and not at the previous snapshot's value.
        for (const auto& [chiave, campo] :
             {std::pair{u"fidato", &ist.fidato}, std::pair{u"processo", &ist.processo}}) {
            if (!o.contains(chiave)) continue;
            if (!o[chiave].isBool())
                return sbaglia(dove + QStringLiteral(": \"%1\" deve essere un booleano")
                                          .arg(QString::fromUtf16(chiave)));
            *campo = o[chiave].toBool();
        }
        // An absent list leaves finestre at nullopt, meaning it cannot be read; an empty list
        // means there are no windows.
        if (o.contains(u"finestre")) {
            if (!o[u"finestre"].isArray())
                return sbaglia(dove +
                               QStringLiteral(": \"finestre\" deve essere una lista di elementi"));
            const QJsonArray finestre = o[u"finestre"].toArray();
            QList<Elemento> lista;
            for (qsizetype k = 0; k < finestre.size(); ++k) {
                Elemento f = leggiElemento(
                    finestre[k], dove + QStringLiteral(".finestre[%1]").arg(k), k, errore);
                // errore already holds the message from leggiElemento, path included.
                if (!f) return std::nullopt;
                lista.append(std::move(f));
            }
            ist.finestre = std::move(lista);
        }
        cronologia.istantanee.append(std::move(ist));
    }
    return cronologia;
}

}  // namespace ciarlino
