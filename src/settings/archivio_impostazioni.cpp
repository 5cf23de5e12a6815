/*
 * Answers typed reads of settings from stored values, falling back to registered defaults, and
 * hands each write to a storage that subclasses supply: one in memory, one in a JSON file. The
 * public reads and writes take the base class's lock and then call `valoreMemorizzato` or
 * `memorizza`, which therefore must not lock again. For the JSON file both first run `aggiorna`,
 * which brings `valori_` in line with the file unless a failed write is still pending. A write
 * then changes `valori_`, and `salva` replaces the whole file from it.
 */
#include "settings/archivio_impostazioni.h"

#include <sys/stat.h>
#include <time.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cstring>
#include <utility>

#include "settings/log_settings.h"

Q_LOGGING_CATEGORY(logSettings, "ciarlino.settings", QtInfoMsg)

namespace ciarlino {

// ---- typed reads over the stored values and the registered defaults ----

template <typename Accetta>
QJsonValue ArchivioImpostazioni::valoreValido(const QString& chiave, Accetta accetta) const {
    std::lock_guard<std::mutex> guardia(blocco_);
    const QJsonValue memorizzato = valoreMemorizzato(chiave);
    // A stored value of the wrong type, say the text "true" under a Boolean key, is passed over
    // for the default. The default must pass the same test, so callers get a value they accept or
    // Undefined.
    if (accetta(memorizzato)) return memorizzato;
    const QJsonValue predefinito = predefiniti_.value(chiave);
    if (accetta(predefinito)) return predefinito;
    return QJsonValue(QJsonValue::Undefined);
}

namespace {

bool eListaDiTesti(const QJsonValue& v) {
    if (!v.isArray()) return false;
    const QJsonArray lista = v.toArray();
    for (const QJsonValue& elemento : lista) {
        if (!elemento.isString()) return false;
    }
    // An empty array passes too, so a stored empty list hides the default instead of counting as
    // absent.
    return true;
}

}  // namespace

void ArchivioImpostazioni::registraPredefiniti(const QJsonObject& predefiniti) {
    std::lock_guard<std::mutex> guardia(blocco_);
    for (auto it = predefiniti.begin(); it != predefiniti.end(); ++it)
        predefiniti_.insert(it.key(), it.value());
}

bool ArchivioImpostazioni::booleano(const QString& chiave) const {
    const QJsonValue v = valoreValido(chiave, [](const QJsonValue& x) { return x.isBool(); });
    return v.toBool(false);
}

std::optional<QString> ArchivioImpostazioni::testo(const QString& chiave) const {
    const QJsonValue v = valoreValido(chiave, [](const QJsonValue& x) { return x.isString(); });
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<QStringList> ArchivioImpostazioni::listaDiTesti(const QString& chiave) const {
    const QJsonValue v = valoreValido(chiave, &eListaDiTesti);
    if (!v.isArray()) return std::nullopt;
    QStringList lista;
    for (const QJsonValue& elemento : v.toArray()) lista.append(elemento.toString());
    return lista;
}

std::optional<QJsonObject> ArchivioImpostazioni::dizionario(const QString& chiave) const {
    const QJsonValue v = valoreValido(chiave, [](const QJsonValue& x) { return x.isObject(); });
    if (!v.isObject()) return std::nullopt;
    return v.toObject();
}

std::optional<double> ArchivioImpostazioni::numero(const QString& chiave) const {
    const QJsonValue v = valoreValido(chiave, [](const QJsonValue& x) { return x.isDouble(); });
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

void ArchivioImpostazioni::impostaBooleano(const QString& chiave, bool valore) {
    impostaValore(chiave, QJsonValue(valore));
}

void ArchivioImpostazioni::impostaTesto(const QString& chiave, const QString& valore) {
    impostaValore(chiave, QJsonValue(valore));
}

void ArchivioImpostazioni::impostaListaDiTesti(const QString& chiave, const QStringList& valore) {
    impostaValore(chiave, QJsonArray::fromStringList(valore));
}

void ArchivioImpostazioni::impostaDizionario(const QString& chiave, const QJsonObject& valore) {
    impostaValore(chiave, valore);
}

void ArchivioImpostazioni::impostaNumero(const QString& chiave, double valore) {
    impostaValore(chiave, QJsonValue(valore));
}

void ArchivioImpostazioni::impostaValore(const QString& chiave, const QJsonValue& valore) {
    std::lock_guard<std::mutex> guardia(blocco_);
    memorizza(chiave, valore);
}

// ---- in memory ----

ArchivioInMemoria::ArchivioInMemoria(QJsonObject memorizzati) : valori_(std::move(memorizzati)) {}

QJsonObject ArchivioInMemoria::memorizzati() const {
    std::lock_guard<std::mutex> guardia(blocco());
    return valori_;
}

QStringList ArchivioInMemoria::chiaviLette() const {
    std::lock_guard<std::mutex> guardia(blocco());
    return lette_;
}

QStringList ArchivioInMemoria::chiaviScritte() const {
    std::lock_guard<std::mutex> guardia(blocco());
    return scritte_;
}

QJsonValue ArchivioInMemoria::valoreMemorizzato(const QString& chiave) const {
    // Recorded before the lookup, so keys that hold nothing are listed as well.
    lette_.append(chiave);
    return valori_.value(chiave);
}

void ArchivioInMemoria::memorizza(const QString& chiave, const QJsonValue& valore) {
    scritte_.append(chiave);
    valori_.insert(chiave, valore);
}

// ---- the JSON file ----

namespace {

// File times are taken from a coarse kernel clock (a few milliseconds on local
// file systems, up to seconds on others): two changes within one tick can leave
// the same time stamp. A reading made less than this long after the file's last
// change is therefore checked again by content.
constexpr qint64 margineNs = 2'000'000'000;

qint64 nanosecondi(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

qint64 adessoNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanosecondi(t);
}

}  // namespace

ArchivioJson::ArchivioJson(QString percorso, ChiamateFile chiamate)
    : chiamate_(std::move(chiamate)),
      percorso_(std::move(percorso)),
      percorsoLocale_(QFile::encodeName(percorso_)) {}

QString ArchivioJson::percorsoPredefinito() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are invalid for the XDG base directories and are ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
    return base + "/Ciarlino/impostazioni.json";
}

// Compares the file's stat with the last one, then its content, and parses only when both leave a
// doubt. It is const because reads call it, hence the mutable members.
void ArchivioJson::aggiorna() const {
    // Until the file holds them again, the settings in memory are the newest.
    if (inSospeso_) return;
    struct stat st {};
    Firma attuale;
    // A failed stat leaves `attuale` at its defaults, so a file still missing matches the last
    // signature and is not looked at further. stat follows links, so a change to the file behind a
    // link is noticed.
    if (::stat(percorsoLocale_.constData(), &st) == 0) {
        attuale = Firma{true,
                        quint64(st.st_dev),
                        quint64(st.st_ino),
                        qint64(st.st_size),
                        nanosecondi(st.st_mtim),
                        nanosecondi(st.st_ctim)};
    }
    // A file changed at 10.0 s and read at 11.5 s gives 1.5 s, under the 2 s margin, so the next
    // call reads it again; read at 12.0 s, it is left alone while the signature matches. The later
    // of the two times counts because a program can set the modification time back, but not the
    // change time.
    const bool incerto =
        attuale.esiste && lettoAlleNs_ - std::max(attuale.modificaNs, attuale.cambioNs) < margineNs;
    if (letto_ && attuale == firma_ && !incerto) return;

    // Taken before the file is opened: a change that lands during the reading is then later than
    // this time, the difference stays below the margin, and the next call reads again.
    const qint64 istante = adessoNs();
    QByteArray contenuto;
    bool leggibile = true;
    if (attuale.esiste) {
        QFile file(percorso_);
        leggibile = file.open(QIODevice::ReadOnly);
        if (leggibile) {
            contenuto = file.readAll();
            leggibile = file.error() == QFileDevice::NoError;
        }
    }
    // A file rewritten with the same bytes keeps its parsed values; only the signature and the
    // reading time below are renewed.
    const bool uguale = letto_ && leggibile && !illeggibile_ && contenuto == contenuto_;
    // The same unreadable content read again was reported already.
    const bool giaSegnalato = letto_ && illeggibile_ && contenuto == contenuto_;
    letto_ = true;
    firma_ = attuale;
    lettoAlleNs_ = istante;
    if (uguale) return;

    contenuto_ = contenuto;
    // Emptied before the checks, so each early return below leaves no stored values and reads fall
    // back to the defaults.
    valori_ = QJsonObject();
    illeggibile_ = !leggibile;
    daMettereDaParte_ = false;
    if (!leggibile && !giaSegnalato)
        qCWarning(logSettings) << "settings file" << percorso_
                               << "cannot be read: defaults apply until it can";
    if (!leggibile) {
        daMettereDaParte_ = attuale.esiste;
        return;
    }
    if (!attuale.esiste) return;
    // An empty settings file is what a lost write leaves behind, never a choice of the
    // user's: it is kept aside like any other damaged file.
    if (contenuto.isEmpty()) {
        if (!giaSegnalato)
            qCWarning(logSettings)
                << "settings file" << percorso_
                << "is empty: defaults apply; it is set aside at the next change";
        illeggibile_ = true;
        daMettereDaParte_ = true;
        return;
    }
    QJsonParseError errore{};
    const QJsonDocument documento = QJsonDocument::fromJson(contenuto, &errore);
    // A document such as [1] parses without error but is refused all the same, since settings are
    // looked up by key in an object.
    if (errore.error != QJsonParseError::NoError || !documento.isObject()) {
        if (!giaSegnalato)
            qCWarning(logSettings)
                << "settings file" << percorso_ << "is not a JSON object (" << errore.errorString()
                << "): defaults apply; it is set aside at the next change";
        illeggibile_ = true;
        daMettereDaParte_ = true;
        return;
    }
    valori_ = documento.object();
}

QJsonValue ArchivioJson::valoreMemorizzato(const QString& chiave) const {
    aggiorna();
    return valori_.value(chiave);
}

bool ArchivioJson::mettiDaParte() const {
    const QString base = percorso_ + ".corrotto";
    // The names tried are `.corrotto`, then `.corrotto.1` up to `.corrotto.999`; the limit keeps
    // the loop from running on when all of them are taken.
    for (int n = 0; n < 1000; ++n) {
        const QString nome = n == 0 ? base : base + '.' + QString::number(n);
        // QFile::rename never replaces an existing file.
        if (QFile::rename(percorso_, nome)) {
            qCWarning(logSettings) << "unreadable settings file set aside as" << nome;
            return true;
        }
        // The rename failed although this name is free, so the cause is not a taken name and
        // higher numbers would not help.
        if (!QFileInfo::exists(nome)) break;
    }
    return false;
}

namespace {

// The failure kinds of a write, one bit each: the steps of a replacement, and the two
// steps before it.
constexpr int tipoCartella = 8;
// `salva` also passes `PassoScrittura` values as kinds, so these two numbers must stay outside
// that enumeration's values, or two kinds of failure would share one bit and one warning.
constexpr int tipoMessaDaParte = 9;

QString nomePasso(PassoScrittura passo) {
    switch (passo) {
        case PassoScrittura::nessuno:
            break;
        case PassoScrittura::apertura:
            return QStringLiteral("creating the new file");
        case PassoScrittura::scrittura:
            return QStringLiteral("writing");
        case PassoScrittura::sincronia:
            return QStringLiteral("syncing");
        case PassoScrittura::chiusura:
            return QStringLiteral("closing");
        case PassoScrittura::sostituzione:
            return QStringLiteral("moving it into place");
    }
    return {};
}

}  // namespace

void ArchivioJson::segnala(int tipo, const QString& motivo) {
    // Kind 9 is bit 512. A bit already set keeps the log quiet until `salva` succeeds and clears
    // them all.
    const unsigned bit = 1u << tipo;
    if (segnalati_ & bit) return;
    segnalati_ |= bit;
    qCWarning(logSettings).noquote()
        << "settings file" << percorso_ << "not written:" << motivo
        << "- the settings are kept in memory and written again at the next change";
}

bool ArchivioJson::salva() {
    if (daMettereDaParte_) {
        struct stat st {};
        // If the damaged file has vanished since it was read, there is nothing to move and the
        // write goes on. If it is there and cannot be moved, the write stops here, because
        // replacing the file would destroy its old content.
        if (::lstat(percorsoLocale_.constData(), &st) == 0 && !mettiDaParte()) {
            segnala(tipoMessaDaParte, QStringLiteral("the damaged file cannot be set aside"));
            return false;
        }
        daMettereDaParte_ = false;
    }
    // A link to the settings (a dotfiles checkout) keeps pointing at them: the file it
    // points to is the one replaced.
    QString destinazione = percorso_;
    const QFileInfo info(percorso_);
    if (info.isSymLink()) {
        const QString bersaglio = info.canonicalFilePath();
        // The canonical path is empty when the link's target does not exist; the destination then
        // stays `percorso_` itself.
        if (!bersaglio.isEmpty()) destinazione = bersaglio;
    }
    if (!QDir().mkpath(QFileInfo(destinazione).absolutePath())) {
        segnala(tipoCartella, QStringLiteral("its folder cannot be made"));
        return false;
    }
    const EsitoScrittura esito =
        scriviAtomicamente(QFile::encodeName(destinazione),
                           QJsonDocument(valori_).toJson(QJsonDocument::Indented), 0666, chiamate_);
    if (!esito.riuscito()) {
        segnala(int(esito.passo), nomePasso(esito.passo) + QStringLiteral(" failed (") +
                                      QString::fromLocal8Bit(std::strerror(esito.errore)) + ')');
        return false;
    }
    segnalati_ = 0;
    return true;
}

void ArchivioJson::memorizza(const QString& chiave, const QJsonValue& valore) {
    // Done before the insert, so that keys another process has written since the last read are
    // carried into the new file. While a write is pending it does nothing, and the values in
    // memory win.
    aggiorna();
    valori_.insert(chiave, valore);
    // After a failure this flag stops `aggiorna` from replacing `valori_`, so reads still see the
    // change and the next write saves it together with the new one.
    inSospeso_ = !salva();
    // Once written, the next read looks at the file again.
    if (!inSospeso_) letto_ = false;
}

}  // namespace ciarlino
