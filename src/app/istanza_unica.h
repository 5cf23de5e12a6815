#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace ciarlino {

// One running instance per user, by the desktop's single-application convention:
// the first instance owns a well-known name on the session bus and answers
// org.freedesktop.Application.Activate and ActivateAction at the name's object path;
// a later launch finds the name taken, calls one of them on its owner and steps aside.
class IstanzaUnica final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static inline const QString nome = QStringLiteral("it.ciarlino.Ciarlino");
    static inline const QString percorso = QStringLiteral("/it/ciarlino/Ciarlino");

    enum class Esito {
        Prima,      // this is the instance: it owns the name
        Seconda,    // another instance owns the name and has been asked to come forward
                    // (or to do the action)
        Rifiutata,  // another instance owns the name but refused the action or did not answer
        SenzaBus,   // no session bus: nothing can be claimed, this process goes on alone
    };

    // Does a named action with its parameters; false for an action it does not know.
    using Azione = std::function<bool(const QString& nome, const QVariantList& parametri)>;

    // attivazione runs on this thread each time another launch asks to come forward,
    // azione each time one asks for an action.
    IstanzaUnica(QDBusConnection bus, std::function<void()> attivazione, Azione azione = {},
                 QObject* parent = nullptr);
    ~IstanzaUnica() override;
    Q_DISABLE_COPY_MOVE(IstanzaUnica)

    // Claims the name; when it is taken, activates its owner, or asks it for the action
    // `nomeAzione` (when not empty) with its parameters. Call once.
    Esito prendi(const QString& nomeAzione = {}, const QVariantList& parametri = {});
    // Gives the name up, so that a new launch can start at once while this one is still
    // ending; nothing when it was not claimed.
    void rilascia();

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& datiPiattaforma);
    Q_SCRIPTABLE void ActivateAction(const QString& nome, const QVariantList& parametri,
                                     const QVariantMap& datiPiattaforma);

private:
    QDBusConnection bus_;
    std::function<void()> attivazione_;
    Azione azione_;
    bool registrato_ = false;
    bool nostro_ = false;  // the name is ours
};

}  // namespace ciarlino
