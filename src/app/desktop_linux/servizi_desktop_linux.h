#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "app/servizi_desktop.h"

class QDBusServiceWatcher;

namespace ciarlino {

// The desktop as the program finds it on Linux: the tray, the screen and the compositor through
// X11 (Qt's own connection, and one of the compositor watcher's own), sway's IPC socket for the
// focused output of a sway session, the session bus for the StatusNotifierItem watcher and the
// notification server. Off X11 (Wayland, offscreen) there is no XEmbed tray, no XWayland, and
// translucency is taken as given.
class ServiziDesktopLinux final : public ServiziDesktop {
public:
    ServiziDesktopLinux();
    ~ServiziDesktopLinux() override;
    Q_DISABLE_COPY_MOVE(ServiziDesktopLinux)

    void chiediOspiteSni(std::function<void(bool presente)> risposta) override;
    bool vassoioXEmbed() override;
    void alNuovoVassoio(std::function<void()> arrivato) override;
    QScreen* schermoAttivo() override;
    QRect areaDisponibile(QScreen* schermo) override;
    bool suXWayland() override;
    std::unique_ptr<OsservatoreCompositore> osservaCompositore() override;
    std::unique_ptr<PixelFinestra> pixelDiretti(quintptr finestra) override;
    void chiediServerNotifiche(std::function<void(std::optional<QString> errore)> risposta) override;
    void inviaNotifica(const QString& titolo, const QString& corpo,
                       std::function<void(std::optional<QString> errore)> risposta) override;

private:
    // Replies of the bus are bound to it: they die with the services.
    std::unique_ptr<QObject> contesto_;
    std::unique_ptr<QDBusServiceWatcher> vassoio_;
    // The X server does not change under a running program: asked once, not at every scene.
    std::optional<bool> suXWayland_;
};

}  // namespace ciarlino
