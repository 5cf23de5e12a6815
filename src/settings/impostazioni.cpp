/*
 * Turns stored values into usable settings and back through d(), the one archive shared by the
 * process and created at its first use. Reads accept missing or odd stored values and fall back to
 * a default, while a change to one app's entry reads the stored list or dictionary, alters it and
 * stores it whole. The shared state is the archive and random source in Stato, the recency counts
 * in Recenti and the text observer. registraPredefiniti acts on the archive current at that
 * moment, so it has to run again after usaArchivio.
 */
#include "settings/impostazioni.h"

#include <QHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace ciarlino::Impostazioni {
namespace {

// A null archivio means that d() creates an ArchivioJson at its next call; an empty fonte means
// that aCaso draws from the system generator.
struct Stato {
    std::mutex blocco;
    std::unique_ptr<ArchivioImpostazioni> archivio;
    FonteCasuale fonte;
};

Stato& stato() {
    static Stato s;
    return s;
}

quint32 dalSistema() { return QRandomGenerator::system()->generate(); }

// With eight characters the 32-bit range divides evenly, so no draw is rejected: a source value of
// 13 gives index 5, pinguino. The fallback matters because calling an empty std::function throws.
Personaggio aCaso() {
    const FonteCasuale& fonte = stato().fonte;
    const auto& tutti = tuttiIPersonaggi();
    const quint32 indice =
        estrazioneLimitata(quint32(tutti.size()), fonte ? fonte : FonteCasuale(&dalSistema));
    return tutti[indice];
}

// The form in which names are compared: canonical composition, as code points
// (comparing UTF-16 units would put characters beyond U+FFFF before U+E000-U+FFFF).
std::vector<char32_t> chiaveDiOrdine(const QString& testo) {
    // Composition gives "e" plus U+0301 the same key as the single U+00E9. The vectors then
    // compare lexicographically, so a prefix comes first and "Z" (90) comes before "a" (97).
    const QString normale = testo.normalized(QString::NormalizationForm_C);
    std::vector<char32_t> punti;
    punti.reserve(std::size_t(normale.size()));
    for (const char32_t c : normale.toUcs4()) punti.push_back(c);
    return punti;
}

// When each app was last seen in this run (a growing count, by canonical name). The
// list of apps seen is written only when a new app comes, so this order lives in
// memory: read and written on the main thread only, like the list itself.
struct Recenti {
    QHash<QString, quint64> quando;
    // Incremented before use, so the first app seen gets 1 and 0 is left to mean not seen in this
    // run.
    quint64 contatore = 0;
};

Recenti& recenti() {
    static Recenti r;
    return r;
}

QString canonico(const QString& nome) { return nome.normalized(QString::NormalizationForm_C); }

}  // namespace

// The lock covers only the lookup and creation; the returned reference is used after it is
// released.
ArchivioImpostazioni& d() {
    Stato& s = stato();
    std::lock_guard<std::mutex> guardia(s.blocco);
    if (!s.archivio) s.archivio = std::make_unique<ArchivioJson>();
    return *s.archivio;
}

void usaArchivio(std::unique_ptr<ArchivioImpostazioni> archivio) {
    Stato& s = stato();
    std::lock_guard<std::mutex> guardia(s.blocco);
    // Destroys the previous archive, so no reference obtained earlier from d() may be used after
    // this.
    s.archivio = std::move(archivio);
}

void registraPredefiniti() {
    QJsonObject predefiniti;
    for (const Voce& voce : tabella)
        if (!voce.predefinito.isUndefined()) predefiniti.insert(voce.chiave, voce.predefinito);
    d().registraPredefiniti(predefiniti);
}

bool booleano(const QString& chiave) { return d().booleano(chiave); }

void impostaBooleano(const QString& chiave, bool valore) { d().impostaBooleano(chiave, valore); }

std::optional<QString> testo(const QString& chiave) { return d().testo(chiave); }

namespace {
std::function<void(const QString&)>& osservatoreTesto() {
    static std::function<void(const QString&)> o;
    return o;
}
}  // namespace

void alCambioTesto(std::function<void(const QString& chiave)> osservatore) {
    osservatoreTesto() = std::move(osservatore);
}

void impostaTesto(const QString& chiave, const QString& valore) {
    d().impostaTesto(chiave, valore);
    // A copy: the observer may replace itself.
    if (const auto o = osservatoreTesto()) o(chiave);
}

QStringList appViste() { return d().listaDiTesti(chiaveAppViste).value_or(QStringList()); }

void impostaAppViste(const QStringList& app) { d().impostaListaDiTesti(chiaveAppViste, app); }

QMap<QString, QString> perApp() {
    const std::optional<QJsonObject> dizionario = d().dizionario(chiavePerApp);
    if (!dizionario) return {};
    QMap<QString, QString> scelte;
    for (auto it = dizionario->begin(); it != dizionario->end(); ++it) {
        // One value that is not a text makes the whole dictionary unusable.
        if (!it.value().isString()) return {};
        scelte.insert(it.key(), it.value().toString());
    }
    return scelte;
}

void impostaPerApp(const QMap<QString, QString>& scelte) {
    QJsonObject dizionario;
    for (auto it = scelte.begin(); it != scelte.end(); ++it)
        dizionario.insert(it.key(), it.value());
    d().impostaDizionario(chiavePerApp, dizionario);
}

QString nomeApp(const QString& app) {
    // `fine` counts UTF-16 units while `punti` counts characters: a hundred emoji of two units
    // each end with `fine` at 200. An unpaired surrogate counts as one character.
    qsizetype fine = 0;
    for (qsizetype punti = 0; fine < app.size() && punti < lunghezzaMassimaApp; ++punti) {
        // A pair of surrogates is one character: never cut between them.
        const bool coppia = app.at(fine).isHighSurrogate() && fine + 1 < app.size() &&
                            app.at(fine + 1).isLowSurrogate();
        fine += coppia ? 2 : 1;
    }
    return app.left(fine);
}

void ricordaApp(const QString& nomeDato) {
    const QString app = nomeApp(nomeDato);
    Recenti& r = recenti();
    // Done before the search below, so that an app already listed is refreshed in memory even
    // though nothing is written.
    r.quando.insert(canonico(app), ++r.contatore);

    QStringList viste = appViste();
    const std::vector<char32_t> nuova = chiaveDiOrdine(app);
    for (const QString& vista : std::as_const(viste)) {
        if (chiaveDiOrdine(vista) == nuova) return;
    }
    if (viste.size() >= massimoAppViste) {
        // Room for the new one: the oldest go, those without a choice of their own first.
        const QMap<QString, QString> scelte = perApp();
        // Sorts by choice, then last sighting, then list position. As false precedes true, an app
        // without a choice seen at count 7 is dropped before one with a choice and count 0.
        std::vector<std::pair<std::pair<bool, quint64>, qsizetype>> ordine;
        ordine.reserve(std::size_t(viste.size()));
        for (qsizetype i = 0; i < viste.size(); ++i)
            ordine.push_back(
                {{scelte.contains(viste[i]), r.quando.value(canonico(viste[i]), 0)}, i});
        std::stable_sort(ordine.begin(), ordine.end());
        // Leaves one place free for the new app: 500 stored names drop 1, and an overlong stored
        // list of 510 drops 11.
        const std::size_t via = std::size_t(viste.size() - massimoAppViste + 1);
        // Marked by index and filtered afterwards, because removing names one at a time would
        // shift the positions held in `ordine`.
        std::vector<bool> togli(std::size_t(viste.size()), false);
        for (std::size_t k = 0; k < via; ++k) togli[std::size_t(ordine[k].second)] = true;
        QStringList tenute;
        tenute.reserve(massimoAppViste);
        for (qsizetype i = 0; i < viste.size(); ++i)
            if (!togli[std::size_t(i)]) tenute.append(viste[i]);
        viste = tenute;
    }
    // Appended only after the trimming, which is why the new app cannot be among those dropped.
    viste.append(app);

    // Each key is computed once here rather than at every comparison of the sort.
    std::vector<std::pair<std::vector<char32_t>, QString>> ordinate;
    ordinate.reserve(std::size_t(viste.size()));
    for (const QString& vista : std::as_const(viste))
        ordinate.emplace_back(chiaveDiOrdine(vista), vista);
    std::stable_sort(ordinate.begin(), ordinate.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList risultato;
    risultato.reserve(viste.size());
    for (const auto& voce : ordinate) risultato.append(voce.second);
    impostaAppViste(risultato);
}

// Tries the app's entry first and the general text second. An app entry of "gatto" ends the
// search, while "predefinito" matches no character and falls through; an unknown general text ends
// as dino.
Personaggio scegli(const std::optional<QString>& app) {
    if (app) {
        const QMap<QString, QString> scelte = perApp();
        const auto voce = scelte.constFind(nomeApp(*app));
        if (voce != scelte.constEnd()) {
            if (*voce == casuale) return aCaso();
            if (const auto p = personaggioDaRawValue(*voce)) return *p;
            // "predefinito" and unknown entries leave the choice to the general one.
        }
    }
    const std::optional<QString> generale = testo(chiaveScelta);
    if (!generale) return Personaggio::dino;
    if (*generale == casuale) return aCaso();
    return personaggioDaRawValue(*generale).value_or(Personaggio::dino);
}

// The name is matched exactly as given, neither cut by nomeApp nor normalised, so it must be spelt
// as it was passed to impostaSilenziata.
bool silenziata(const std::optional<QString>& app) {
    if (!app) return false;
    const QStringList silenziate = d().listaDiTesti(chiaveSilenziate).value_or(QStringList());
    return silenziate.contains(*app);
}

void impostaSilenziata(const QString& app, bool valore) {
    QStringList silenziate = d().listaDiTesti(chiaveSilenziate).value_or(QStringList());
    // Already in the wanted state: returning here avoids a write and keeps a name from being
    // listed twice.
    if (silenziate.contains(app) == valore) return;
    if (valore) {
        silenziate.append(app);
        silenziate.sort();
    } else {
        silenziate.removeAll(app);
    }
    d().impostaListaDiTesti(chiaveSilenziate, silenziate);
}

// The list of apps seen and the character choice in perApp are left untouched.
void dimenticaApp(const QString& app) {
    impostaSilenziata(app, false);
    std::optional<QJsonObject> voci = d().dizionario(chiaveVocePerApp);
    if (voci && voci->contains(app)) {
        voci->remove(app);
        d().impostaDizionario(chiaveVocePerApp, *voci);
    }
}

QString vocePerApp(const std::optional<QString>& app) {
    if (!app) return predefinito;
    const std::optional<QJsonObject> voci = d().dizionario(chiaveVocePerApp);
    if (!voci) return predefinito;
    // A missing key yields an undefined value, which equals neither text and so ends as
    // `predefinito`, as does a value of another type.
    const QJsonValue voce = voci->value(*app);
    if (voce == QJsonValue(voceSi)) return voceSi;
    if (voce == QJsonValue(voceNo)) return voceNo;
    return predefinito;
}

void impostaVocePerApp(const QString& app, const QString& voce) {
    // An absent or unusable dictionary is replaced by a new one holding just this entry.
    QJsonObject voci = d().dizionario(chiaveVocePerApp).value_or(QJsonObject());
    voci.insert(app, voce);
    d().impostaDizionario(chiaveVocePerApp, voci);
}

bool leggiAVocePer(const std::optional<QString>& app) {
    const QString voce = vocePerApp(app);
    if (voce == voceSi) return true;
    if (voce == voceNo) return false;
    return booleano(chiaveLeggi);
}

std::optional<QDateTime> pausaFino(const QDateTime& adesso) {
    const std::optional<QString> testo = d().testo(chiavePausa);
    if (!testo) return std::nullopt;
    const QDateTime fino = QDateTime::fromString(*testo, Qt::ISODateWithMs);
    // The end itself is already outside the pause: `fino` equal to `adesso` gives none. An expired
    // value stays stored and is filtered at each read.
    if (!fino.isValid() || fino <= adesso) return std::nullopt;
    return fino;
}

void impostaPausa(const QDateTime& fino) {
    // Written directly to the archive, so the observer of impostaTesto is not called. UTC keeps
    // the same instant if the local time zone changes.
    d().impostaTesto(chiavePausa, fino.toUTC().toString(Qt::ISODateWithMs));
}

void togliPausa() { d().impostaTesto(chiavePausa, QString()); }

QDateTime domaniMattina(const QDateTime& adesso) {
    // Converted before the date is taken, since the local day may differ from the one in `adesso`.
    // At 00:30 on the 5th the result is 08:00 on the 6th, not the same morning.
    const QDateTime locale = adesso.toLocalTime();
    return QDateTime(locale.date().addDays(1), QTime(8, 0));
}

// Only an exact match is accepted, with no rounding to the nearest size: a stored 150 gives 150,
// while 125 or no number gives 100.
int dimensione() {
    const std::optional<double> valore = d().numero(chiaveDimensione);
    for (const int ammessa : dimensioni)
        if (valore && *valore == ammessa) return ammessa;
    return dimensioni.front();
}

void usaFonteCasuale(FonteCasuale fonte) { stato().fonte = std::move(fonte); }

}  // namespace ciarlino::Impostazioni
