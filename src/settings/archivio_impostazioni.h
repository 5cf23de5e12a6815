#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>
#include <optional>

#include "comune/scrittura_atomica.h"

namespace ciarlino {

// The user-defaults database: values kept per user between runs, and defaults
// registered in memory that answer for keys holding no stored value. Registered
// defaults are never written to storage.
//
// Reads never fail: a stored value of the wrong type reads as if nothing were
// stored (the registered default when that has the right type, else the absent
// result of the read). Types are strict: a Boolean is only a JSON true/false, a
// text only a JSON string. Writes replace a key's whole value; their outcome is
// not reported.
//
// Every public operation may be called from any thread (the diagnostic log reads
// its switch from whatever thread writes a line); implementations are called with
// the archive's lock held.
class ArchivioImpostazioni {
public:
    ArchivioImpostazioni() = default;
    virtual ~ArchivioImpostazioni() = default;
    Q_DISABLE_COPY_MOVE(ArchivioImpostazioni)

    // Adds `predefiniti` (key to value) to the registered defaults, replacing
    // earlier defaults of the same keys. Kept in memory only.
    void registraPredefiniti(const QJsonObject& predefiniti);

    // The Boolean under `chiave`; false when there is none.
    bool booleano(const QString& chiave) const;
    // The text under `chiave`; absent when there is none.
    std::optional<QString> testo(const QString& chiave) const;
    // The list under `chiave` when every element is a text; absent otherwise.
    std::optional<QStringList> listaDiTesti(const QString& chiave) const;
    // The dictionary under `chiave` (its values may be of any type); absent when
    // the value is not a dictionary.
    std::optional<QJsonObject> dizionario(const QString& chiave) const;
    // The number under `chiave` (a JSON number, never a text); absent when there is none.
    std::optional<double> numero(const QString& chiave) const;

    void impostaBooleano(const QString& chiave, bool valore);
    void impostaTesto(const QString& chiave, const QString& valore);
    void impostaListaDiTesti(const QString& chiave, const QStringList& valore);
    void impostaDizionario(const QString& chiave, const QJsonObject& valore);
    void impostaNumero(const QString& chiave, double valore);
    // Stores any JSON value under `chiave`, replacing the old one.
    void impostaValore(const QString& chiave, const QJsonValue& valore);

    // The file in which a change made by another process shows, for whoever
    // wants to notice it as it happens; empty when the values live elsewhere.
    virtual QString fileDaOsservare() const { return {}; }

protected:
    // The value stored under `chiave`; an undefined value when nothing is stored.
    virtual QJsonValue valoreMemorizzato(const QString& chiave) const = 0;
    // Stores `valore` under `chiave`, replacing the old value.
    virtual void memorizza(const QString& chiave, const QJsonValue& valore) = 0;

    // The lock held around every call of the two operations above; for an
    // implementation's own accessors.
    std::mutex& blocco() const { return blocco_; }

private:
    template <typename Accetta>
    QJsonValue valoreValido(const QString& chiave, Accetta accetta) const;

    mutable std::mutex blocco_;
    QJsonObject predefiniti_;
};

// In-memory database for logic tests and tools: keeps what is written, and
// records which keys were looked up or written.
class ArchivioInMemoria final : public ArchivioImpostazioni {
public:
    explicit ArchivioInMemoria(QJsonObject memorizzati = {});

    // The stored values (never the registered defaults).
    QJsonObject memorizzati() const;
    // Every key whose stored value was looked up, in order, one entry per read.
    QStringList chiaviLette() const;
    // Every key written, in order, one entry per write.
    QStringList chiaviScritte() const;

protected:
    QJsonValue valoreMemorizzato(const QString& chiave) const override;
    void memorizza(const QString& chiave, const QJsonValue& valore) override;

private:
    QJsonObject valori_;
    mutable QStringList lette_;
    QStringList scritte_;
};

// The user's settings file: one JSON object holding only the values written.
//
// - A write replaces the whole file atomically, creating its folder when needed;
//   when the file is a link, the file it points to is replaced.
// - A write that fails at any step (a full disk, an I/O error) leaves the old file
//   exactly as it was. The settings then live in memory: reads answer from there,
//   and the next change tries to write them all again. Each kind of failure is
//   warned about once, until a write succeeds.
// - A file that is empty or cannot be read or parsed, or holds another JSON value
//   than an object, reads as empty and is left as it is; before the next write it
//   is renamed aside to `<file>.corrotto` (or `<file>.corrotto.1`, `.2`, ... when
//   that name is taken), so no earlier content is ever lost. When it cannot be
//   moved aside, the change is kept in memory only.
// - A change made to the file by another process is seen at the next read. A read
//   costs one stat of the file; the file is read again only when it changed, or
//   when the last reading was so close to its last change that a change within
//   the same file-time tick could not be told apart.
class ArchivioJson final : public ArchivioImpostazioni {
public:
    explicit ArchivioJson(QString percorso = percorsoPredefinito(), ChiamateFile chiamate = {});

    // $XDG_CONFIG_HOME/Ciarlino/impostazioni.json, or ~/.config/... when the
    // variable is unset, empty or not an absolute path.
    static QString percorsoPredefinito();

    QString percorso() const { return percorso_; }
    QString fileDaOsservare() const override { return percorso_; }

protected:
    QJsonValue valoreMemorizzato(const QString& chiave) const override;
    void memorizza(const QString& chiave, const QJsonValue& valore) override;

private:
    // What identifies one version of the file, as far as a stat can tell.
    struct Firma {
        bool esiste = false;
        quint64 dispositivo = 0;
        quint64 inode = 0;
        qint64 dimensione = 0;
        qint64 modificaNs = 0;
        qint64 cambioNs = 0;
        bool operator==(const Firma&) const = default;
    };

    void aggiorna() const;
    bool mettiDaParte() const;
    // Writes the settings held in memory; whether the file now holds them.
    bool salva();
    // Warns of a failed write, once per kind until a write succeeds.
    void segnala(int tipo, const QString& motivo);

    ChiamateFile chiamate_;

    QString percorso_;
    QByteArray percorsoLocale_;

    mutable bool letto_ = false;
    mutable Firma firma_;
    mutable qint64 lettoAlleNs_ = 0;
    mutable QByteArray contenuto_;
    mutable QJsonObject valori_;
    mutable bool illeggibile_ = false;
    // The file read is to be set aside before the next write.
    mutable bool daMettereDaParte_ = false;
    // The settings in `valori_` are newer than the file: a write failed.
    bool inSospeso_ = false;
    unsigned segnalati_ = 0;  // failure kinds warned about, one bit each
};

}  // namespace ciarlino
