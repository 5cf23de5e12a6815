#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "app/servizi_desktop.h"

namespace ciarlino {

// A desktop held in memory: what it offers is plain fields that a test sets, read when the
// question is asked. Answers of the bus come from the event loop, as the real desktop's do; the
// notifications sent are kept, for checks. By default: no tray, a compositor, the primary
// screen with its available area, a notification server that takes everything.
class ServiziDesktopInMemoria final : public ServiziDesktop {
public:
    struct NotificaInviata {
        QString titolo;
        QString corpo;
    };

    ServiziDesktopInMemoria();
    ~ServiziDesktopInMemoria() override;
    Q_DISABLE_COPY_MOVE(ServiziDesktopInMemoria)

    void chiediOspiteSni(std::function<void(bool presente)> risposta) override;
    bool vassoioXEmbed() override { return xembed; }
    void alNuovoVassoio(std::function<void()> arrivato) override;
    QScreen* schermoAttivo() override;
    QRect areaDisponibile(QScreen* schermo) override;
    bool suXWayland() override { return xwayland; }
    std::unique_ptr<OsservatoreCompositore> osservaCompositore() override;
    std::unique_ptr<PixelFinestra> pixelDiretti(quintptr finestra) override;
    void chiediServerNotifiche(std::function<void(std::optional<QString> errore)> risposta) override;
    void inviaNotifica(const QString& titolo, const QString& corpo,
                       std::function<void(std::optional<QString> errore)> risposta) override;

    // A StatusNotifierItem watcher appears: whoever asked to be told is, at once.
    void annunciaVassoio();
    // The compositor comes or goes: every watcher alive is told, at once, of a change.
    void impostaCompositore(bool attivo);
    bool compositore() const;

    const std::vector<NotificaInviata>& inviate() const { return inviate_; }

    // What a window showed through its straight pixels.
    struct PixelMostrati {
        QImage immagine;
        QPoint dove;
    };
    const std::vector<PixelMostrati>& mostrati() const { return *mostrati_; }

    bool ospiteSni = false;
    bool xembed = false;
    bool xwayland = false;
    // null: the primary screen.
    QScreen* schermo = nullptr;
    // Empty: the screen's available geometry.
    QRect area;
    // Nothing: the server answers, and takes every notification.
    std::optional<QString> erroreServer;
    std::optional<QString> erroreInvio;
    // Whether windows get straight pixels, and whether the display takes them.
    bool pixelDirettiOfferti = false;
    bool pixelDirettiPresi = true;

    struct StatoCompositore;  // shared with the watchers, which may outlive the double

private:
    // Runs `azione` from the event loop, unless the double is gone by then.
    void poi(std::function<void()> azione);

    std::unique_ptr<QObject> contesto_;
    std::function<void()> arrivato_;
    std::shared_ptr<StatoCompositore> compositore_;
    std::vector<NotificaInviata> inviate_;
    // Shared with the windows' pixels, which may outlive the double.
    std::shared_ptr<std::vector<PixelMostrati>> mostrati_ =
        std::make_shared<std::vector<PixelMostrati>>();
};

}  // namespace ciarlino
