#pragma once

#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/servizi_desktop.h"

struct xcb_connection_t;

namespace ciarlino {

// Follows whether a compositing manager runs on the X screen the program uses (the screen of
// its display name): one owns the selection _NET_WM_CM_S<n>. It has its own connection to the
// X server and hears of every change of the selection's owner (XFixes selection events) in the
// event loop, as it happens. Where it cannot follow one (no X display, no XFixes) it reports,
// and keeps, what Qt's own connection shows when it is made.
class OsservatoreCompositoreX11 final : public OsservatoreCompositore {
public:
    OsservatoreCompositoreX11();
    ~OsservatoreCompositoreX11() override;
    Q_DISABLE_COPY_MOVE(OsservatoreCompositoreX11)

    bool attivo() const override { return attivo_; }
    void alCambio(std::function<void(bool)> cambiato) override { cambiato_ = std::move(cambiato); }
    // Whether it follows an X screen (false: no display, or no XFixes).
    bool osserva() const { return connessione_ != nullptr; }

private:
    void leggi();

    xcb_connection_t* connessione_ = nullptr;
    std::uint32_t selezione_ = 0;
    std::uint8_t primoEvento_ = 0;
    std::unique_ptr<QSocketNotifier> notificatore_;
    bool attivo_ = true;
    std::function<void(bool)> cambiato_;
};

}  // namespace ciarlino
