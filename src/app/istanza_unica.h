#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace ciarlino {

// One running instance per user, by the desktop's single-application convention:
// the first instance owns a well-known name on the session bus and answers
// org.freedesktop.Application.Activate at the name's object path; a later launch
// finds the name taken, calls Activate on its owner and steps aside.
class IstanzaUnica final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static inline const QString nome = QStringLiteral("it.ciarlino.Ciarlino");
    static inline const QString percorso = QStringLiteral("/it/ciarlino/Ciarlino");

    enum class Esito {
        Prima,     // this is the instance: it owns the name
        Seconda,   // another instance owns the name and has been asked to come forward
        SenzaBus,  // no session bus: nothing can be claimed, this process goes on alone
    };

    // attivazione runs on this thread each time another launch asks to come forward.
    IstanzaUnica(QDBusConnection bus, std::function<void()> attivazione, QObject* parent = nullptr);
    ~IstanzaUnica() override;
    Q_DISABLE_COPY_MOVE(IstanzaUnica)

    // Claims the name (or, when it is taken, activates its owner). Call once.
    Esito prendi();
    // Gives the name up, so that a new launch can start at once while this one is still
    // ending; nothing when it was not claimed.
    void rilascia();

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& datiPiattaforma);

private:
    QDBusConnection bus_;
    std::function<void()> attivazione_;
    bool registrato_ = false;
    bool nostro_ = false;  // the name is ours
};

}  // namespace ciarlino
