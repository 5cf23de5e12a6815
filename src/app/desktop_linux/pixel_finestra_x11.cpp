#include "app/desktop_linux/pixel_finestra_x11.h"

#include <QSysInfo>
#include <algorithm>

#include "app/desktop_linux/x11.h"

namespace ciarlino {

std::unique_ptr<PixelFinestraX11> PixelFinestraX11::per(quintptr finestra,
                                                        std::size_t byteMassimi) {
    xcb_connection_t* c = x11::connessioneDiQt();
    if (!c || !finestra) return nullptr;
    const auto id = xcb_window_t(finestra);
    const x11::Risposta<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!g || (g->depth != 24 && g->depth != 32)) return nullptr;
    // Qt's premultiplied ARGB32 is one 32-bit word per pixel in the machine's byte order.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const auto ordine = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                      : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != ordine) return nullptr;
    bool trentadue = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == g->depth)
            trentadue = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!trentadue) return nullptr;
    return std::unique_ptr<PixelFinestraX11>(new PixelFinestraX11(c, id, g->depth, byteMassimi));
}

PixelFinestraX11::PixelFinestraX11(xcb_connection_t* c, std::uint32_t finestra,
                                   std::uint8_t profondita, std::size_t byteMassimi)
    : c_(c),
      finestra_(finestra),
      gc_(xcb_generate_id(c)),
      profondita_(profondita),
      // Requests are counted in 4-byte units; the server's limit stays for the connection's life.
      byteMassimi_(std::size_t(xcb_get_maximum_request_length(c)) * 4) {
    if (byteMassimi > 0) byteMassimi_ = std::min(byteMassimi_, byteMassimi);
    xcb_create_gc(c_, gc_, finestra_, 0, nullptr);
    // What comes into view is cleared by the server to pixel 0, transparent, so that it need
    // not be sent.
    const std::uint32_t trasparente = 0;
    xcb_change_window_attributes(c_, finestra_, XCB_CW_BACK_PIXEL, &trasparente);
}

PixelFinestraX11::~PixelFinestraX11() {
    xcb_free_gc(c_, gc_);
    xcb_flush(c_);
}

bool PixelFinestraX11::mostra(const QImage& immagine, QPoint dove) {
    if (immagine.isNull()) return true;
    QImage pixel = immagine.format() == QImage::Format_ARGB32_Premultiplied
                       ? immagine
                       : immagine.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = pixel.width(), h = pixel.height();
    const auto riga = std::size_t(w) * 4;
    if (std::size_t(pixel.bytesPerLine()) != riga) pixel = pixel.copy();  // rows back to back
    // A request's length counts its header (4 bytes longer for a big request).
    constexpr std::size_t intestazione = sizeof(xcb_put_image_request_t) + 4;
    if (byteMassimi_ < intestazione + riga) return false;
    const int righe =
        int(std::min<std::size_t>(std::size_t(h), (byteMassimi_ - intestazione) / riga));
    for (int y = 0; y < h; y += righe) {
        const int n = std::min(righe, h - y);
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, finestra_, gc_, std::uint16_t(w),
                      std::uint16_t(n), std::int16_t(dove.x()), std::int16_t(dove.y() + y), 0,
                      profondita_, std::uint32_t(riga * std::size_t(n)), pixel.constScanLine(y));
    }
    xcb_flush(c_);
    return true;
}

void PixelFinestraX11::svuota(const QRect& dove) {
    if (dove.isEmpty()) return;
    // Filled by the server with the window's background, transparent.
    xcb_clear_area(c_, 0, finestra_, std::int16_t(dove.x()), std::int16_t(dove.y()),
                   std::uint16_t(dove.width()), std::uint16_t(dove.height()));
    xcb_flush(c_);
}

}  // namespace ciarlino
