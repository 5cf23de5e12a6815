#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "app/ultime_notifiche.h"

class QAction;
class QMenu;

namespace ciarlino {

// The tray's menu: its items, each wired to one of the shell's commands, and the
// refresh of what the items show.
class MenuVassoio final {
public:
    // The shell's commands the items run, and its clock for the pauses' ends.
    struct Comandi {
        std::function<void()> richiediPermesso;
        std::function<void(const QVariant&)> scegliPersonaggio;
        std::function<void()> cambiaLeggi;
        std::function<void(const QDateTime&)> pausa;
        std::function<void()> riprendi;
        std::function<void(int)> rivedi;
        std::function<void()> svuotaUltime;
        std::function<void()> apriImpostazioni;
        std::function<void()> provaAnimazione;
        std::function<void()> inviaNotificaReale;
        std::function<void()> salvaDiagnostica;
        std::function<QDateTime()> adesso;
    };

    explicit MenuVassoio(Comandi comandi);
    ~MenuVassoio();
    Q_DISABLE_COPY_MOVE(MenuVassoio)

    QMenu* menu() const { return menu_.get(); }

    // The state lines and checks: reading permitted, reading aloud, the stored choice
    // (checked among the characters), the pause's end if one is on.
    void aggiornaStato(bool permesso, bool leggi, const QString& scelta,
                       const std::optional<QDateTime>& finePausa);
    // "Ultime notifiche" anew from `voci`, newest first.
    void aggiornaUltime(const QList<UltimeNotifiche::Voce>& voci);
    // The recording's line.
    void aggiornaDiagnostica(const QString& titolo);

private:
    void aggiungiPersonaggi();
    void aggiungiPausa();

    Comandi comandi_;
    std::unique_ptr<QMenu> menu_;
    QAction* voceStato_ = nullptr;
    QAction* voceLeggi_ = nullptr;
    QMenu* sottomenuPersonaggio_ = nullptr;
    QMenu* sottomenuPausa_ = nullptr;
    QAction* voceStatoPausa_ = nullptr;
    QAction* voceRiprendi_ = nullptr;
    QMenu* sottomenuUltime_ = nullptr;
    QAction* voceDiagnostica_ = nullptr;
};

}  // namespace ciarlino
