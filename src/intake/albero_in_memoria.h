#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "intake/accessibilita.h"

namespace ciarlino {

// An element held in memory: tests build trees of these in code, and fixture
// files describe them in JSON. It records what was done to it.
class NodoInMemoria final : public ElementoAX {
public:
    // An element with no attributes, unreadable action names and no children.
    static std::shared_ptr<NodoInMemoria> crea() { return std::make_shared<NodoInMemoria>(); }

    // Builders; each returns the node for chaining.
    NodoInMemoria& conTesto(const QString& nome, const QString& valore);
    NodoInMemoria& conAltro(const QString& nome, const QString& descrizione);
    NodoInMemoria& conElementi(const QString& nome, QList<Elemento> elementi);
    NodoInMemoria& conAzioni(QStringList azioni);
    NodoInMemoria& conAzioneCheFallisce(const QString& nome);
    NodoInMemoria& conFiglio(Elemento figlio);
    NodoInMemoria& conHash(quint64 h);
    NodoInMemoria& conPosizioneImpostabile(std::optional<bool> impostabile);

    std::optional<ValoreAX> attributo(const QString& nome) const override;
    std::optional<QStringList> nomiAzioni() const override { return azioni_; }
    bool eseguiAzione(const QString& nome) override;
    std::optional<bool> posizioneImpostabile() const override { return impostabile_; }
    bool impostaPosizione(QPointF punto) override;
    quint64 hash() const override { return hash_; }

    // What was done to this element: actions performed (failed ones included, in
    // order of the attempts) and the last position set.
    const QStringList& azioniTentate() const { return tentate_; }
    const std::optional<QPointF>& posizione() const { return posizione_; }

private:
    std::vector<std::pair<QString, ValoreAX>> attributi_;
    std::optional<QStringList> azioni_;
    QSet<QString> fallite_;
    std::optional<QList<Elemento>> figli_;
    std::optional<bool> impostabile_ = false;
    quint64 hash_ = 0;
    QStringList tentate_;
    std::optional<QPointF> posizione_;
};

// A notification centre held in memory: trust, presence of the process and its
// windows are plain fields that a test or a replay sets between polls.
class AlberoInMemoria final : public Accessibilita {
public:
    bool fidato(bool chiedi) override;
    Elemento appCentroNotifiche() override;

    bool fidatoValore = true;
    bool processo = true;
    // nullopt: the window list cannot be read.
    std::optional<QList<Elemento>> finestre = QList<Elemento>();
    // How often trust was asked with chiedi true.
    int richiesteFiducia = 0;
};

// One moment of a fixture timeline.
struct Istantanea {
    double t = 0;
    bool fidato = true;
    bool processo = true;
    std::optional<QList<Elemento>> finestre;
};

// A fixture file: snapshots in time order and the answer to "hide this banner?".
struct Cronologia {
    QList<Istantanea> istantanee;
    std::optional<bool> nascondi;
};

// Reads a fixture; on bad data returns nullopt and sets errore to one message
// naming what is wrong.
std::optional<Cronologia> caricaCronologia(const QByteArray& json, QString* errore);

}  // namespace ciarlino
