#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/servizi_desktop.h"

struct xcb_connection_t;

namespace ciarlino {

// An X window's pixels sent straight to the X server on Qt's own connection (PutImage), in
// bands that each fit one request. Only for a window whose depth is 24 or 32 bits stored as
// 32-bit pixels in this machine's byte order, as Qt's images hold them.
class PixelFinestraX11 final : public PixelFinestra {
public:
    // Null off X11, or when the window's pixels are stored otherwise. `byteMassimi` caps the
    // length of one request below the server's own limit (0: that limit only).
    static std::unique_ptr<PixelFinestraX11> per(quintptr finestra, std::size_t byteMassimi = 0);
    ~PixelFinestraX11() override;
    Q_DISABLE_COPY_MOVE(PixelFinestraX11)

    bool mostra(const QImage& immagine, QPoint dove) override;
    void svuota(const QRect& dove) override;

private:
    PixelFinestraX11(xcb_connection_t* c, std::uint32_t finestra, std::uint8_t profondita,
                     std::size_t byteMassimi);

    xcb_connection_t* c_;
    std::uint32_t finestra_;
    std::uint32_t gc_;
    std::uint8_t profondita_;
    std::size_t byteMassimi_;  // the longest request, in bytes
};

}  // namespace ciarlino
