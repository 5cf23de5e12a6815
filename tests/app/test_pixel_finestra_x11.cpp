// A window's straight pixels on a real X server (run on the headless desktop): what is put is
// what the window holds, pixel for pixel and where it was put, also when it takes many requests;
// what cannot fit one request is refused and leaves the window as it was; a part emptied is
// transparent.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cstring>

#include "app/desktop_linux/pixel_finestra_x11.h"
#include "app/desktop_linux/x11.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

// A translucent window that paints nothing itself, as the overlay with straight pixels.
class Finestra final : public QWidget {
public:
    Finestra()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::Tool) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_PaintOnScreen);
        setGeometry(40, 40, 320, 240);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// What the window holds over `r`, as 32-bit pixels; the top byte only where it has alpha.
QImage contenuto(const QWidget& w, const QRect& r, int profondita) {
    xcb_connection_t* c = x11::connessioneDiQt();
    const x11::Risposta<xcb_get_image_reply_t> risposta(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(w.winId()),
                                          std::int16_t(r.x()), std::int16_t(r.y()),
                                          std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u),
                            nullptr));
    if (!risposta) return {};
    QImage img(r.size(), QImage::Format_ARGB32_Premultiplied);
    std::memcpy(img.bits(), xcb_get_image_data(risposta.get()), std::size_t(img.sizeInBytes()));
    if (profondita == 24)
        for (int y = 0; y < img.height(); ++y) {
            auto* riga = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) riga[x] |= 0xff000000u;
        }
    return img;
}

// Premultiplied pixels that differ from one to the next, row and column.
QImage motivo(QSize dimensione, int seme) {
    QImage img(dimensione, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int a = 64 + (x * 7 + y * 3 + seme) % 192;
            img.setPixel(x, y,
                         qRgba((x * 5 + seme) % (a + 1), (y * 11) % (a + 1), (x + y) % (a + 1), a));
        }
    return img;
}

// Shows the window and waits until it is on screen.
bool mostrata(QWidget& w) {
    w.show();
    const QDeadlineTimer scadenza(10000);
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && !scadenza.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return w.windowHandle() && w.windowHandle()->isExposed();
}

// The pixels in which what the window holds differs from `atteso`; in a window without alpha
// (depth 24) only the colours count.
int diversiDa(const QImage& atteso, const QImage& visto, int profondita) {
    int diversi = 0;
    for (int y = 0; y < visto.height(); ++y)
        for (int x = 0; x < visto.width(); ++x) {
            const QRgb a = atteso.pixel(x, y), v = visto.pixel(x, y);
            if (profondita == 32 ? a != v : (a & 0xffffff) != (v & 0xffffff)) ++diversi;
        }
    return diversi;
}

int profondita(const QWidget& w) {
    xcb_connection_t* c = x11::connessioneDiQt();
    const x11::Risposta<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(w.winId())), nullptr));
    return g ? g->depth : 0;
}

struct CasoPixel {
    const char* nome;
    QSize dimensione;
    QPoint dove;
    std::size_t byteMassimi;  // 0: the server's limit
    bool preso;
};

void PrintTo(const CasoPixel& c, std::ostream* os) { *os << c.nome; }

class PixelFinestra : public ::testing::TestWithParam<CasoPixel> {};

TEST_P(PixelFinestra, mostrati_comeMessi) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "non su X11";
    const CasoPixel& caso = GetParam();
    Finestra w;
    auto pixel = PixelFinestraX11::per(w.winId(), caso.byteMassimi);
    ASSERT_TRUE(pixel) << "una finestra ARGB di Qt prende i pixel diretti";
    ASSERT_TRUE(mostrata(w));
    const int d = profondita(w);

    // First the whole window one colour, then the case's image over part of it.
    QImage pieno(w.size(), QImage::Format_ARGB32_Premultiplied);
    pieno.fill(qRgba(10, 20, 30, 200));
    ASSERT_TRUE(PixelFinestraX11::per(w.winId())->mostra(pieno, {0, 0}));
    const QImage immagine = motivo(caso.dimensione, 17);
    EXPECT_EQ(pixel->mostra(immagine, caso.dove), caso.preso);

    QImage atteso = pieno;
    if (caso.preso)
        for (int y = 0; y < immagine.height(); ++y)
            for (int x = 0; x < immagine.width(); ++x) {
                const QPoint p = caso.dove + QPoint(x, y);
                if (atteso.rect().contains(p)) atteso.setPixel(p, immagine.pixel(x, y));
            }
    const QImage visto = contenuto(w, w.rect(), d);
    ASSERT_FALSE(visto.isNull());
    EXPECT_EQ(diversiDa(atteso, visto, d), 0);
}

// A part made transparent again by the server, with no pixels sent.
TEST(PixelFinestraSvuota, laParteTrasparente_ilRestoComEra) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "non su X11";
    Finestra w;
    auto pixel = PixelFinestraX11::per(w.winId());
    ASSERT_TRUE(pixel);
    ASSERT_TRUE(mostrata(w));
    const int d = profondita(w);
    if (d != 32) GTEST_SKIP() << "una finestra senza trasparenza";
    const QImage pieno = motivo(w.size(), 5);
    ASSERT_TRUE(pixel->mostra(pieno, {0, 0}));
    const QRect vuota(50, 40, 100, 60);
    pixel->svuota(vuota);
    QImage atteso = pieno;
    {
        QPainter p(&atteso);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(vuota, Qt::transparent);
    }
    const QImage visto = contenuto(w, w.rect(), d);
    ASSERT_FALSE(visto.isNull());
    EXPECT_EQ(diversiDa(atteso, visto, d), 0);
}

// A row is 4 bytes a pixel; a request's header takes 28 bytes.
INSTANTIATE_TEST_SUITE_P(
    , PixelFinestra,
    ::testing::Values(CasoPixel{"unaRichiesta", {100, 80}, {30, 20}, 0, true},
                      CasoPixel{"righeASette", {100, 80}, {30, 20}, 28 + 7 * 400, true},
                      CasoPixel{"unaRigaPerRichiesta", {100, 80}, {30, 20}, 28 + 400, true},
                      CasoPixel{"oltreIlBordo", {100, 80}, {260, -30}, 0, true},
                      CasoPixel{"rigaTroppoLunga", {100, 80}, {30, 20}, 28 + 399, false}),
    test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
