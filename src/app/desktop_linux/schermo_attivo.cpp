/*
 * Picks the screen to play on and works out the part of it that panels leave free. The choice is a
 * chain: the active X11 window's frame, then the focused output that sway reports over its socket,
 * then the primary screen. A source that knows nothing gives an empty rectangle, which passes the
 * question on to the next. Rectangles become screens in schermoPerFinestra, by largest overlap.
 * The X11 and socket queries make the calling thread wait for their answers.
 */
#include "app/desktop_linux/schermo_attivo.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/desktop_linux/x11.h"

namespace ciarlino {
namespace {

using x11::Risposta;

// The focused window's frame in root coordinates, as the window manager
// publishes it; empty when there is none or the display is not X11.
QRect finestraAttivaX11() {
    xcb_connection_t* c = x11::connessioneDiQt();
    if (!c) return {};
    const xcb_screen_t* schermo = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!schermo) return {};
    const xcb_atom_t atomo = x11::atomo(c, "_NET_ACTIVE_WINDOW", true);
    if (atomo == XCB_ATOM_NONE) return {};
    Risposta<xcb_get_property_reply_t> proprieta(xcb_get_property_reply(
        c, xcb_get_property(c, 0, schermo->root, atomo, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // The value is read below as one 32-bit window id, so a property of another format, or shorter
    // than 4 bytes, is refused before the pointer is followed.
    if (!proprieta || proprieta->format != 32 || xcb_get_property_value_length(proprieta.get()) < 4)
        return {};
    const xcb_window_t attiva =
        *static_cast<const xcb_window_t*>(xcb_get_property_value(proprieta.get()));
    if (attiva == XCB_WINDOW_NONE) return {};
    Risposta<xcb_get_geometry_reply_t> geometria(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, attiva), nullptr));
    if (!geometria) return {};
    // A window's geometry gives its position relative to its parent, which is often the window
    // manager's frame, so its corner (0, 0) is translated to the root instead.
    Risposta<xcb_translate_coordinates_reply_t> origine(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, attiva, schermo->root, 0, 0), nullptr));
    if (!origine) return {};
    return QRect(origine->dst_x, origine->dst_y, geometria->width, geometria->height);
}

// Sway's answer to GET_OUTPUTS over its IPC socket ($SWAYSOCK): the i3 IPC
// framing, "i3-ipc", a 32-bit length and a 32-bit type in the machine's byte order,
// then the JSON. Empty outside sway, or when sway does not answer within a moment.
QByteArray usciteSway() {
    const QByteArray percorso = qgetenv("SWAYSOCK");
    sockaddr_un indirizzo{};
    // The length must be strictly smaller than sun_path: the address was zeroed above, so the byte
    // after the copied path remains as its terminator.
    if (percorso.isEmpty() || std::size_t(percorso.size()) >= sizeof indirizzo.sun_path) return {};
    indirizzo.sun_family = AF_UNIX;
    std::memcpy(indirizzo.sun_path, percorso.constData(), percorso.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    // Closes the socket on every return below. The descriptor sits on the heap because unique_ptr
    // holds a pointer, and the deleter releases both.
    const std::unique_ptr<int, void (*)(int*)> chiudi(new int(fd), [](int* f) {
        close(*f);
        delete f;
    });
    if (connect(fd, reinterpret_cast<const sockaddr*>(&indirizzo), sizeof indirizzo) != 0)
        return {};
    constexpr char magia[] = "i3-ipc";
    constexpr std::uint32_t getOutputs = 3;
    char richiesta[14];
    const std::uint32_t zero = 0;
    std::memcpy(richiesta, magia, 6);
    std::memcpy(richiesta + 6, &zero, 4);
    std::memcpy(richiesta + 10, &getOutputs, 4);
    // The request is the bare 14-byte header (6 + 4 + 4) with a payload length of zero.
    // MSG_NOSIGNAL makes a closed peer an error here rather than a SIGPIPE that would end the
    // program.
    if (send(fd, richiesta, sizeof richiesta, MSG_NOSIGNAL) != sizeof richiesta) return {};
    QByteArray letto;
    qsizetype atteso = -1;
    // A stream may deliver the answer in pieces of any size. atteso stays -1 until the 14 header
    // bytes are in, then holds the payload's length: for 2000 bytes of JSON the loop ends once
    // 2014 have been read.
    while (atteso < 0 || letto.size() < 14 + atteso) {
        pollfd p{fd, POLLIN, 0};
        // The 250 ms limit applies to each wait for data, not to the whole exchange.
        if (poll(&p, 1, 250) <= 0) return {};
        char blocco[4096];
        const ssize_t n = recv(fd, blocco, sizeof blocco, 0);
        if (n <= 0) return {};
        letto.append(blocco, n);
        if (atteso < 0 && letto.size() >= 14) {
            if (!letto.startsWith(magia)) return {};
            std::uint32_t lunghezza = 0;
            std::memcpy(&lunghezza, letto.constData() + 6, 4);
            // A payload announced as longer than 16 MiB is refused, so that a wrong length cannot
            // keep the loop collecting data.
            if (lunghezza > (1u << 24)) return {};
            atteso = lunghezza;
        }
    }
    return letto.mid(14, atteso);
}

// The X11 work area of the current desktop in root coordinates (device pixels);
// empty when the window manager publishes none or the display is not X11.
QRect areaDiLavoroX11() {
    xcb_connection_t* c = x11::connessioneDiQt();
    if (!c) return {};
    const xcb_screen_t* schermo = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!schermo) return {};
    // Reads up to `quanti` 32-bit numbers of a root window property; the result may be shorter, or
    // empty when the property is missing, so callers check its size.
    auto cardinali = [&](const char* nome, int quanti) -> std::vector<std::uint32_t> {
        const xcb_atom_t atomo = x11::atomo(c, nome, true);
        if (atomo == XCB_ATOM_NONE) return {};
        Risposta<xcb_get_property_reply_t> p(xcb_get_property_reply(
            c, xcb_get_property(c, 0, schermo->root, atomo, XCB_ATOM_CARDINAL, 0, quanti),
            nullptr));
        if (!p || p->format != 32) return {};
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(p.get()));
        return std::vector<std::uint32_t>(v, v + xcb_get_property_value_length(p.get()) / 4);
    };
    const std::vector<std::uint32_t> corrente = cardinali("_NET_CURRENT_DESKTOP", 1);
    const std::uint32_t desktop = corrente.empty() ? 0 : corrente.front();
    // The work areas form one list with four numbers per desktop: for desktop 2, 12 numbers are
    // asked for and its area starts at index 8.
    const std::vector<std::uint32_t> aree = cardinali("_NET_WORKAREA", 4 * (desktop + 1));
    if (aree.size() < 4 * (desktop + 1)) return {};
    const std::uint32_t* a = aree.data() + 4 * desktop;
    return QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3]));
}

}  // namespace

QRect areaDisponibile(QScreen* schermo) {
    const QRect disponibile = schermo->availableGeometry();
    // With a single screen, or when Qt already reports less than the whole screen, Qt's answer
    // stands and the X server is not asked.
    if (QGuiApplication::screens().size() < 2 || disponibile != schermo->geometry())
        return disponibile;
    return tagliaAlLavoro(schermo->geometry(), schermo->devicePixelRatio(), areaDiLavoroX11());
}

QRect tagliaAlLavoro(const QRect& schermo, qreal rapporto, const QRect& lavoro) {
    // X11 speaks device pixels; Qt's geometry is in device-independent ones.
    const QRect taglio = QRect(schermo.topLeft(), schermo.size() * rapporto).intersected(lavoro);
    // For a 1920×1080 screen at (0, 0) with ratio 2, a work area of 3840×2096 at (0, 64) gives
    // that same rectangle here and 1920×1048 at (0, 32) below. The screen's corner is taken as
    // equal in both systems; only distances from it are scaled.
    if (taglio.isEmpty()) return schermo;
    return QRect(schermo.topLeft() + (taglio.topLeft() - schermo.topLeft()) / rapporto,
                 taglio.size() / rapporto);
}

QRect uscitaAttivaSway(const QByteArray& risposta) {
    const QJsonDocument documento = QJsonDocument::fromJson(risposta);
    // An answer that is not a JSON array gives an empty array here, so the loop is skipped and the
    // result is empty.
    for (const QJsonValue& v : documento.array()) {
        const QJsonObject uscita = v.toObject();
        if (!uscita.value(QLatin1String("focused")).toBool()) continue;
        const QJsonObject r = uscita.value(QLatin1String("rect")).toObject();
        return QRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                     r.value(QLatin1String("width")).toInt(),
                     r.value(QLatin1String("height")).toInt());
    }
    return {};
}

int schermoPerFinestra(const QList<QRect>& schermi, const QRect& finestra) {
    int migliore = -1;
    qint64 areaMigliore = 0;
    for (int i = 0; i < schermi.size(); ++i) {
        const QRect comune = schermi[i].intersected(finestra);
        const qint64 area = qint64(comune.width()) * comune.height();
        // The strict comparison keeps the earlier screen on a tie. A window sharing 300×1000
        // pixels with screen 0 and 700×1000 with screen 1 gives 1.
        if (!comune.isEmpty() && area > areaMigliore) {
            migliore = i;
            areaMigliore = area;
        }
    }
    return migliore;
}

QScreen* schermoAttivo() {
    const QList<QScreen*> schermi = QGuiApplication::screens();
    const QRect attiva = finestraAttivaX11();
    if (!attiva.isEmpty()) {
        // X11 reports device pixels; Qt's screen geometry is in device-independent ones.
        QList<QRect> aree;
        // The rectangles are added in the order of schermi, so the index found below is also the
        // screen's index.
        for (QScreen* s : schermi) {
            const qreal r = s->devicePixelRatio();
            const QRect g = s->geometry();
            aree.append(QRect(g.topLeft(), g.size() * r));
        }
        const int i = schermoPerFinestra(aree, attiva);
        if (i >= 0) return schermi[i];
    }
    // Sway's outputs are in the same logical coordinates as Qt's screens.
    const QRect uscita = QGuiApplication::platformName() == QLatin1String("xcb")
                             ? uscitaAttivaSway(usciteSway())
                             : QRect();
    // Also empty when Qt does not run on xcb, as the socket is not asked then; the primary screen
    // is the answer in that case.
    if (!uscita.isEmpty()) {
        QList<QRect> aree;
        for (QScreen* s : schermi) aree.append(s->geometry());
        const int i = schermoPerFinestra(aree, uscita);
        if (i >= 0) return schermi[i];
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace ciarlino
