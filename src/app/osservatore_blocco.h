#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace ciarlino {

// Follows whether the user's session is locked, as the desktop says it: the screen
// saver's ActiveChanged signal and GetActive answer (org.freedesktop.ScreenSaver, the
// GNOME org.gnome.ScreenSaver) on the session bus, and logind's LockedHint of this
// session on the system bus. Locked while any of them says so. Every question is
// asked without waiting; a service that is missing or does not answer counts as
// unlocked.
class OsservatoreBlocco final : public QObject {
    Q_OBJECT
public:
    // alCambio runs on this thread each time the state changes.
    OsservatoreBlocco(QDBusConnection sessione, QDBusConnection sistema,
                      std::function<void(bool bloccata)> alCambio, QObject* genitore = nullptr);
    ~OsservatoreBlocco() override;
    Q_DISABLE_COPY_MOVE(OsservatoreBlocco)

    bool bloccata() const;

private slots:
    void attivoFreedesktop(bool attivo);
    void attivoGnome(bool attivo);
    void proprietaSessione(const QString& interfaccia, const QVariantMap& cambiate,
                           const QStringList& invalidate);

private:
    enum Fonte { freedesktop, gnome, logind, fonti };
    void imposta(Fonte fonte, bool valore);
    void chiediSalvaschermo(const QString& servizio, const QString& percorso,
                            const QString& interfaccia, Fonte fonte);
    void seguiLogind();

    QDBusConnection sessione_;
    QDBusConnection sistema_;
    std::function<void(bool)> alCambio_;
    bool stato_[fonti] = {false, false, false};
    QString percorsoSessione_;
};

}  // namespace ciarlino
