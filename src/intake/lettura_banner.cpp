/*
 * Reads the element tree of notification windows and hides a banner by moving it or running its
 * close action. Most functions are recursive walks that take an element before its children and
 * stop at a depth limit; testoDi and elementiDi turn a missing or unsuitable attribute into an
 * empty result, which ends a walk quietly. For the content, raccogli gathers the texts,
 * senzaDuplicati thins them and interpreta splits them into title and body, while descrizioni
 * supplies the strings from which nomeApp estimates the app. The order of the walk matters,
 * because several of these steps take the first fit.
 */
#include "intake/lettura_banner.h"

#include <QSet>
#include <algorithm>

#include "comune/caratteri.h"
#include "comune/scrittore.h"
#include "intake/testi.h"

namespace ciarlino::LetturaBanner {

namespace {

// The limits are inclusive and the root usually starts at 0, so 12 admits thirteen levels.
constexpr int profonditaTesti = 12;
constexpr int profonditaRighe = 12;
constexpr int profonditaDescrizioni = 5;
constexpr int profonditaChiudi = 8;
constexpr qsizetype lunghezzaMassimaApp = 40;

const QString segnoBanner = QStringLiteral("Notification");
const QString segnoWidgetLocale = QStringLiteral("widget-local");
const QString segnoWidget = QStringLiteral("widget-");

// Any value as one line: texts unchanged, other kinds by their description.
QString resa(const std::optional<ValoreAX>& v) {
    if (!v) return {};
    switch (v->tipo) {
        case ValoreAX::Tipo::Testo:
            return v->testo;
        case ValoreAX::Tipo::Elementi:
            return QStringLiteral("<%1 elementi>").arg(v->elementi.size());
        case ValoreAX::Tipo::Altro: {
            QString d = v->testo;
            // Descriptions can span lines; flattened, they keep to the one line that descrivi
            // writes for an element.
            d.replace(u'\n', u' ').replace(u'\r', u' ');
            return d;
        }
        case ValoreAX::Tipo::Icona:
            return {};  // an image, no text
    }
    return {};
}

bool contieneIn(const QStringList& lista, const QString& testo) {
    for (const QString& t : lista)
        if (testiEquivalenti(t, testo)) return true;
    return false;
}

}  // namespace

QString testoDi(const Elemento& e, const QString& nome) {
    const auto v = attr(e, nome);
    return v && v->tipo == ValoreAX::Tipo::Testo ? v->testo : QString();
}

QList<Elemento> elementiDi(const Elemento& e, const QString& nome) {
    // Not const, so that the list can be moved out instead of copied.
    auto v = attr(e, nome);
    return v && v->tipo == ValoreAX::Tipo::Elementi ? std::move(v->elementi) : QList<Elemento>();
}

bool permessoConcesso(Accessibilita& sorgente, bool chiedi) { return sorgente.fidato(chiedi); }

Elemento appCentroNotifiche(Accessibilita& sorgente) { return sorgente.appCentroNotifiche(); }

std::optional<ValoreAX> attr(const Elemento& e, const QString& nome) {
    if (!e) return std::nullopt;
    return e->attributo(nome);
}

// A substring test: any subrole containing the mark counts, and a missing subrole gives false.
bool eBanner(const Elemento& e) { return testoDi(e, AX::Subrole).contains(segnoBanner); }

// Appends one line per element, parents first, indented two spaces per level. A null element still
// gives a line, with empty fields.
void descrivi(const Elemento& e, int profondita, QStringList& righe) {
    if (profondita > profonditaRighe) return;
    const auto azioni = e ? e->nomiAzioni() : std::nullopt;
    QString riga(2 * profondita, u' ');
    riga += QStringLiteral("role=") + resa(attr(e, AX::Role));
    riga += QStringLiteral(" subrole=") + resa(attr(e, AX::Subrole));
    riga += QStringLiteral(" title=") + resa(attr(e, AX::Title));
    riga += QStringLiteral(" desc=") + resa(attr(e, AX::Description));
    riga += QStringLiteral(" value=") + resa(attr(e, AX::Value));
    riga += QStringLiteral(" id=") + resa(attr(e, AX::Identifier));
    riga += QStringLiteral(" azioni=[") + (azioni ? azioni->join(u" ; ") : QString()) + u']';
    righe.append(riga);
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        descrivi(figlio, profondita + 1, righe);
}

// Searches the lines of descrivi, so the mark counts wherever it appears: role, subrole, title,
// description, value, identifier or action name, down to that function's depth.
bool contieneWidget(const Elemento& e) {
    QStringList righe;
    descrivi(e, 0, righe);
    for (const QString& riga : righe)
        // "widget-" also covers "widget-local".
        if (riga.contains(segnoWidget)) return true;
    return false;
}

// eBanner comes first, so a banner whose own text contains "widget-" stays a candidate, and its
// tree need not be described. A window with neither mark is a candidate too.
bool candidata(const Elemento& e) { return eBanner(e) || !contieneWidget(e); }

// Texts are appended in tree order, which interpreta relies on: the first one becomes the title.
void raccogli(const Elemento& e, QStringList& testi, int profondita) {
    if (profondita > profonditaTesti) return;
    if (testoDi(e, AX::Role) == AX::StaticText) {
        QString valore = testoDi(e, AX::Value);
        if (!valore.isEmpty()) testi.append(std::move(valore));
    }
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        raccogli(figlio, testi, profondita + 1);
}

// The canonical form serves only for comparing; the first occurrence is kept as it was written and
// in its place.
QStringList senzaDuplicati(const QStringList& testi) {
    QStringList risultato;
    QSet<QString> visti;
    for (const QString& t : testi) {
        const QString forma = formaCanonica(t);
        if (visti.contains(forma)) continue;
        visti.insert(forma);
        risultato.append(t);
    }
    return risultato;
}

// {"Anna", "Ciao", "A dopo"} gives the title "Anna" and the body "Ciao\nA dopo"; a lone "Ciao"
// becomes the body under "Notifica". The assertion vanishes in release builds, so callers must
// rule out an empty list themselves.
NotificaLetta interpreta(const QStringList& testi) {
    Q_ASSERT(!testi.isEmpty());
    if (testi.size() == 1) return {QStringLiteral("Notifica"), testi.first(), std::nullopt};
    return {testi.first(), testi.mid(1).join(u'\n'), std::nullopt};
}

// An element's title comes before its description, and both before those of its children. Repeats
// are dropped again when a child's list is merged, since each call only knows its own subtree.
QStringList descrizioni(const Elemento& e, int profondita) {
    if (profondita > profonditaDescrizioni) return {};
    QStringList risultato;
    for (const QString* nome : {&AX::Title, &AX::Description}) {
        const QString t = testoDi(e, *nome);
        if (!t.isEmpty() && !contieneIn(risultato, t)) risultato.append(t);
    }
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        for (const QString& t : descrizioni(figlio, profondita + 1))
            if (!contieneIn(risultato, t)) risultato.append(t);
    return risultato;
}

// "Mail, Anna, Ciao" gives "Mail", unless "Mail" is also one of the banner's texts and so may be
// content rather than an app. A description without ", " is skipped, as is a leading part of more
// than 40 perceived characters; the search then goes on with the next description.
std::optional<QString> nomeApp(const QStringList& descrizioni, const QStringList& testi) {
    for (const QString& d : descrizioni) {
        const QStringList parti = d.split(QStringLiteral(", "), Qt::KeepEmptyParts);
        if (parti.size() < 2) continue;
        const QString& prima = parti.first();
        if (prima.isEmpty() || contieneIn(testi, prima) ||
            caratteriPercepiti(prima) > lunghezzaMassimaApp)
            continue;
        return prima;
    }
    return std::nullopt;
}

// False also when the source cannot say whether the position may be set; no move is attempted
// then.
bool spostaFuoriSchermo(const Elemento& finestra) {
    if (!finestra) return false;
    const auto impostabile = finestra->posizioneImpostabile();
    if (!impostabile || !*impostabile) return false;
    return finestra->impostaPosizione(QPointF(-10000, -10000));
}

namespace {

// Matches parts of words regardless of case: "schlie" finds "Schließen", and "Close all" counts as
// well.
bool chiude(const QString& azione) {
    static const QStringList paroleChiusura = {QStringLiteral("close"),   QStringLiteral("chiudi"),
                                               QStringLiteral("dismiss"), QStringLiteral("schlie"),
                                               QStringLiteral("fermer"),  QStringLiteral("cerrar")};
    const QString minuscolo = azione.toLower();
    return std::any_of(paroleChiusura.begin(), paroleChiusura.end(),
                       [&](const QString& parola) { return minuscolo.contains(parola); });
}

// The close-like actions of chiudi's search, in the order it tries them.
void azioniDiChiusura(const Elemento& e, int profondita,
                      QList<std::pair<Elemento, QString>>& trovate) {
    if (profondita > profonditaChiudi || !e) return;
    // An element's own actions go before those of its children, the same order in which chiudi
    // tries them.
    if (const auto azioni = e->nomiAzioni())
        for (const QString& nome : *azioni)
            if (chiude(nome)) trovate.append({e, nome});
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        azioniDiChiusura(figlio, profondita + 1, trovate);
}

// Shared by the callbacks of one search, so the list and esito live until the last answer has
// come.
struct Tentativi {
    QList<std::pair<Elemento, QString>> azioni;
    std::function<void(bool)> esito;
};

// With three actions, a failure of the first calls prova with 1; if the second succeeds, esito
// gets true and the third is never started. Running past the end, as an empty list does at once,
// reports false.
void prova(std::shared_ptr<Tentativi> t, qsizetype i) {
    if (i >= t->azioni.size()) {
        t->esito(false);
        return;
    }
    const auto& [elemento, nome] = t->azioni[i];
    // The callback holds t by value, because chiudiSenzaAttesa may have returned long before the
    // answer. Its index is enough to go on, as the list no longer changes once the attempts begin.
    elemento->avviaAzione(nome, [t, i](bool fatto) {
        if (fatto)
            t->esito(true);
        else
            prova(t, i + 1);
    });
}

}  // namespace

// Each action's result is needed before going on: a failed one leads to the next name, then to the
// children, and the first success ends the whole search.
bool chiudi(const Elemento& e, int profondita) {
    if (profondita > profonditaChiudi || !e) return false;
    if (const auto azioni = e->nomiAzioni()) {
        for (const QString& nome : *azioni)
            if (chiude(nome) && e->eseguiAzione(nome)) return true;
    }
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        if (chiudi(figlio, profondita + 1)) return true;
    return false;
}

void chiudiSenzaAttesa(const Elemento& e, int profondita, std::function<void(bool)> esito) {
    // The tree is read at once (reading never waits); only the actions take time.
    auto t = std::make_shared<Tentativi>();
    azioniDiChiusura(e, profondita, t->azioni);
    // Must be set before prova, which can call it straight away.
    t->esito = std::move(esito);
    prova(std::move(t), 0);
}

QStringList finestreNonWidget(Accessibilita& sorgente) {
    const Elemento app = appCentroNotifiche(sorgente);
    if (!app) return {};
    QStringList blocchi;
    for (const Elemento& finestra : elementiDi(app, AX::Windows)) {
        QStringList righe;
        descrivi(finestra, 0, righe);
        // Uses the narrower "widget-local" mark, unlike contieneWidget, so windows with other
        // "widget-" marks are still recorded.
        const bool widget = std::any_of(righe.begin(), righe.end(), [](const QString& r) {
            return r.contains(segnoWidgetLocale);
        });
        if (widget) continue;
        blocchi.append(QStringLiteral("(eBanner=") + testoBooleano(eBanner(finestra)) +
                       QStringLiteral(")\n") + righe.join(u'\n'));
    }
    return blocchi;
}

std::optional<QString> appDellaSorgente(const Elemento& e, int profondita) {
    if (profondita > profonditaDescrizioni) return std::nullopt;
    // An empty name counts as none, and the search goes on below.
    if (QString app = testoDi(e, AX::App); !app.isEmpty()) return app;
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        if (auto app = appDellaSorgente(figlio, profondita + 1)) return app;
    return std::nullopt;
}

std::shared_ptr<const IconaNotifica> iconaDellaSorgente(const Elemento& e, int profondita) {
    if (profondita > profonditaDescrizioni || !e) return nullptr;
    // A value of another kind, or an icon value with a null pointer, does not end the search; a
    // child may still have a usable one.
    if (const auto v = e->attributo(AX::Icona); v && v->tipo == ValoreAX::Tipo::Icona && v->icona)
        return v->icona;
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        if (auto icona = iconaDellaSorgente(figlio, profondita + 1)) return icona;
    return nullptr;
}

// One critical element is enough. A mark more than five levels below the root is not seen.
bool urgente(const Elemento& e, int profondita) {
    if (profondita > profonditaDescrizioni) return false;
    if (testoDi(e, AX::Urgenza) == urgenzaCritica) return true;
    for (const Elemento& figlio : elementiDi(e, AX::Children))
        if (urgente(figlio, profondita + 1)) return true;
    return false;
}

}  // namespace ciarlino::LetturaBanner
