#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "intake/notifica_letta.h"

namespace ciarlino {

class ElementoAX;
// A handle on one element of the notification centre's tree. Handles are shared;
// an element whose window has gone answers every read with "no value".
using Elemento = std::shared_ptr<ElementoAX>;

// The value of one attribute: a text, a list of elements, a notification's icon, or a
// value of another kind, known only by its textual description.
struct ValoreAX {
    enum class Tipo { Testo, Elementi, Altro, Icona };
    Tipo tipo = Tipo::Altro;
    QString testo;             // Testo: the text; Altro: the textual description
    QList<Elemento> elementi;  // Elementi: the handles
    std::shared_ptr<const IconaNotifica> icona;  // Icona

    static ValoreAX diTesto(QString t) { return {Tipo::Testo, std::move(t), {}}; }
    static ValoreAX diElementi(QList<Elemento> e) { return {Tipo::Elementi, {}, std::move(e)}; }
    static ValoreAX diAltro(QString descrizione) {
        return {Tipo::Altro, std::move(descrizione), {}};
    }
    static ValoreAX diIcona(std::shared_ptr<const IconaNotifica> i) {
        return {Tipo::Icona, {}, {}, std::move(i)};
    }
};

// Attribute and role names the intake reads and writes.
namespace AX {
inline const QString Windows = QStringLiteral("AXWindows");
inline const QString Children = QStringLiteral("AXChildren");
inline const QString Role = QStringLiteral("AXRole");
inline const QString Subrole = QStringLiteral("AXSubrole");
inline const QString Value = QStringLiteral("AXValue");
inline const QString Title = QStringLiteral("AXTitle");
inline const QString Description = QStringLiteral("AXDescription");
inline const QString Identifier = QStringLiteral("AXIdentifier");
// Our own attribute, on a banner's group: the name of the app that sent the
// notification, when the source knows it exactly (a text; absent otherwise).
inline const QString App = QStringLiteral("CiarlinoApp");
// Our own attribute, on a banner's group: "critica" when the sender asked for its banner to
// stay until the user dismisses it (absent otherwise).
inline const QString Urgenza = QStringLiteral("CiarlinoUrgenza");
// Our own attribute, on a banner's group: the icon the notification came with (absent
// when it came with none).
inline const QString Icona = QStringLiteral("CiarlinoIcona");
inline const QString StaticText = QStringLiteral("AXStaticText");
}  // namespace AX

inline const QString urgenzaCritica = QStringLiteral("critica");

// One element of the tree. Every operation is synchronous, on the main thread,
// and never throws: a failed call is "no value" or false.
class ElementoAX {
public:
    virtual ~ElementoAX() = default;

    // The attribute's value; nullopt when it cannot be read.
    virtual std::optional<ValoreAX> attributo(const QString& nome) const = 0;
    // The element's action names; nullopt when they cannot be read.
    virtual std::optional<QStringList> nomiAzioni() const = 0;
    // Performs the named action; true only if it was performed.
    virtual bool eseguiAzione(const QString& nome) = 0;
    // Performs the named action without waiting for the source: esito gets, once
    // and on this thread, whether it was performed, at once or when the answer
    // comes. By default the answer of eseguiAzione.
    virtual void avviaAzione(const QString& nome, std::function<void(bool)> esito) {
        esito(eseguiAzione(nome));
    }
    // Whether "AXPosition" can be set; nullopt when the question itself fails.
    virtual std::optional<bool> posizioneImpostabile() const = 0;
    // Sets "AXPosition" (screen points); true only if it was set.
    virtual bool impostaPosizione(QPointF punto) = 0;
    // A window's identity across polls: two handles of one window give the same number.
    virtual quint64 hash() const = 0;
};

// The operations that reach the notification-centre process.
class Accessibilita {
public:
    virtual ~Accessibilita() = default;

    // Whether this process may read the tree. With chiedi, the platform may ask
    // the user (or retry its connection) before answering.
    virtual bool fidato(bool chiedi) = 0;
    // The notification-centre application element; null when the process is not there.
    virtual Elemento appCentroNotifiche() = 0;
    // Asks the source to call alCambio, on this thread, after each change of its
    // tree or of its trust (an empty function stops it). False when the source
    // cannot tell: it then never calls it, and must be polled.
    virtual bool osservaCambi(std::function<void()> alCambio) {
        (void)alCambio;
        return false;
    }
};

}  // namespace ciarlino
