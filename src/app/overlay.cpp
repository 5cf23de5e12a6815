#include "app/overlay.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>

#include "app/log_app.h"

namespace ciarlino {

namespace {
constexpr int intervalloFotogrammaMs = 16;
constexpr int intervalloFermoMs = 33;

// The screen named by the display name (":0.1" is screen 1), which is the one Qt uses.
int schermoDelDisplay() {
    int schermo = 0;
    char* host = nullptr;
    int display = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &schermo)) return 0;
    free(host);
    return schermo;
}

xcb_atom_t atomo(xcb_connection_t* c, const QByteArray& nome, bool soloSeEsiste) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, soloSeEsiste, nome.size(), nome.constData()), nullptr);
    if (!r) return XCB_ATOM_NONE;
    const xcb_atom_t a = r->atom;
    free(r);
    return a;
}

bool haProprietario(xcb_connection_t* c, xcb_atom_t selezione) {
    if (selezione == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selezione), nullptr);
    if (!r) return false;
    const bool si = r->owner != XCB_NONE;
    free(r);
    return si;
}

QByteArray nomeSelezione() { return "_NET_WM_CM_S" + QByteArray::number(schermoDelDisplay()); }

}  // namespace

OsservatoreCompositore::OsservatoreCompositore(QObject* genitore) : QObject(genitore) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    int schermo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &schermo);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        qCWarning(categoriaOverlay) << "no connection of its own to the X server";
        return;
    }
    const xcb_query_extension_reply_t* estensione = xcb_get_extension_data(c, &xcb_xfixes_id);
    xcb_xfixes_query_version_reply_t* versione = nullptr;
    if (estensione && estensione->present) {
        versione = xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr);
    }
    if (!versione) {
        qCWarning(categoriaOverlay) << "no XFixes: the compositor is not followed";
        xcb_disconnect(c);
        return;
    }
    free(versione);
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < schermo && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    connessione_ = c;
    primoEvento_ = estensione->first_event;
    selezione_ = atomo(c, "_NET_WM_CM_S" + QByteArray::number(schermo), false);
    // Selected before the owner is asked, so no change between the two is missed.
    xcb_xfixes_select_selection_input(c, it.data->root, selezione_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    attivo_ = haProprietario(c, selezione_);
    notificatore_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notificatore_.get(), &QSocketNotifier::activated, this, &OsservatoreCompositore::leggi);
    // Events that arrived with the replies above are already queued.
    leggi();
}

OsservatoreCompositore::~OsservatoreCompositore() {
    notificatore_.reset();
    if (connessione_) xcb_disconnect(connessione_);
}

void OsservatoreCompositore::leggi() {
    if (!connessione_) return;
    bool cambiamento = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(connessione_)) {
        if ((e->response_type & 0x7f) == primoEvento_ + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* n = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(e);
            if (n->selection == selezione_) cambiamento = true;
        }
        free(e);
    }
    if (xcb_connection_has_error(connessione_)) {
        // The X server is gone; Qt ends the program. Stop listening.
        notificatore_.reset();
        return;
    }
    if (!cambiamento) return;
    // The owner now, not as some event said: several changes may have come at once.
    const bool ora = haProprietario(connessione_, selezione_);
    if (ora == attivo_) return;
    attivo_ = ora;
    qCDebug(categoriaOverlay) << "compositor" << (ora ? "came" : "went");
    emit cambiato(ora);
}

Overlay::Overlay(std::unique_ptr<DinoScene> scena, const QRect& area, bool sagomata,
                 double dimensione)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus),
      scena_(std::move(scena)),
      area_(area.size()),
      sagomata_(sagomata),
      dimensione_(dimensione > 0 ? dimensione : 1) {
    if (compositore_.osserva()) sagomata_ = !compositore_.attivo();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(area);
    // The bubble's layout, image and blur, bounded by this area, before any frame.
    scena_->prepara(QSizeF(area.size()) / dimensione_, devicePixelRatioF() * dimensione_);
    if (suXWayland()) {
        const QRect parte = inPixel(scena_->ingombroMassimo(QSizeF(area_) / dimensione_));
        if (!parte.isEmpty()) {
            origine_ = parte.topLeft();
            setGeometry(parte.translated(area.topLeft()));
        }
    }
    // Before the scene starts nothing is drawn: an empty shape keeps a window
    // without compositor from covering the screen in black.
    if (sagomata_) setMask(QRegion(0, 0, 1, 1));
    frequenza_.setTimerType(Qt::PreciseTimer);
    frequenza_.setInterval(intervalloFotogrammaMs);
    connect(&frequenza_, &QTimer::timeout, this, &Overlay::fotogramma);
    connect(&compositore_, &OsservatoreCompositore::cambiato, this,
            [this](bool attivo) { impostaSagomata(!attivo); });
}

void Overlay::impostaSagomata(bool sagomata) {
    if (sagomata == sagomata_) return;
    sagomata_ = sagomata;
    if (sagomata_) {
        // Shaped now, before the X server shows the transparent pixels as black.
        fotogramma();
    } else {
        clearMask();
        // What lay outside the shape was never painted: all of it transparent once.
        update();
    }
}

Overlay::~Overlay() = default;

void Overlay::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (scena_->avviata()) return;
    scena_->avvia();
    frequenza_.start();
    fotogramma();
}

void Overlay::fotogramma() {
    // Only what the scene says changed is repainted; the rest of the screen-sized window
    // stays untouched. One reading of the clock per frame: the shape and the paint that
    // follows show the same instant, so the mask always fits what is painted.
    istante_ = scena_->adesso();
    // The scene's area in its own points; the rectangles below are in the whole area's
    // pixels (the window lies at `origine_` in it).
    const QSizeF area = QSizeF(area_) / dimensione_;
    const DinoScene::Copertura copertura = scena_->copertura(area, istante_);
    const QRect ingombro = inPixel(copertura.coperta);
    QRect sporco;
    for (const QRectF& r : copertura.cambiate) sporco |= inPixel(r);
    // While only the figure's own slow motion goes on, half the frame rate shows it as
    // smoothly.
    frequenza_.setInterval(copertura.ferma ? intervalloFermoMs : intervalloFotogrammaMs);
    if (sagomata_) {
        // Shape the window to the pixels the scene paints in its footprint.
        QImage immagine(ingombro.size().isEmpty() ? QSize(1, 1) : ingombro.size(),
                        QImage::Format_ARGB32_Premultiplied);
        immagine.fill(Qt::transparent);
        // At a larger size the pixels carry it, as when painting (see disegnaScena).
        immagine.setDevicePixelRatio(dimensione_);
        {
            QPainter p(&immagine);
            p.translate(-QPointF(ingombro.topLeft()) / dimensione_);
            scena_->disegna(p, area, istante_);
        }
        immagine.setDevicePixelRatio(1);
        QRegion forma(QBitmap::fromImage(immagine.createAlphaMask()));
        forma.translate(ingombro.topLeft() - origine_);
        setMask(forma.isEmpty() ? QRegion(0, 0, 1, 1) : forma);
    }
    if (!sporco.isEmpty()) update(sporco.translated(-origine_));
}

void Overlay::paintEvent(QPaintEvent* evento) {
    // The backing store of a translucent window has already cleared the region to
    // transparent; only the scene is painted over it.
    QPainter p(this);
    p.translate(-origine_);
    p.setClipRegion(evento->region().translated(origine_));
    p.setRenderHint(QPainter::Antialiasing);
    if (dimensione_ == 1) {
        scena_->disegna(p, area_, istante_);
        return;
    }
    p.resetTransform();
    for (const QRect& dove : evento->region()) disegnaScena(p, dove);
}

QRectF Overlay::inFinestra(const QRectF& r) const {
    return QRectF(r.topLeft() * dimensione_, r.size() * dimensione_);
}

QRect Overlay::inPixel(const QRectF& r) const {
    if (r.isEmpty()) return {};
    // Two pixels more for the antialiased edges the snapping to whole pixels may cut.
    return inFinestra(r)
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2)
        .intersected(QRect(QPoint(0, 0), area_));
}

void Overlay::disegnaScena(QPainter& p, const QRect& dove) {
    // The scene paints onto an image whose pixel ratio carries the size as well, so that
    // every part of it (the figure's rendering, the bubble's image, the flat figure's
    // layers) is made at the resolution it is shown at, never stretched afterwards.
    const double dpr = devicePixelRatioF();
    QImage immagine((QSizeF(dove.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (immagine.isNull()) return;
    immagine.setDevicePixelRatio(dpr * dimensione_);
    immagine.fill(Qt::transparent);
    {
        QPainter q(&immagine);
        q.setRenderHint(QPainter::Antialiasing);
        // `dove` is in the window's pixels; the window lies at `origine_` in the area.
        q.translate(-QPointF(dove.topLeft() + origine_) / dimensione_);
        scena_->disegna(q, QSizeF(area_) / dimensione_, istante_);
    }
    immagine.setDevicePixelRatio(dpr);
    p.drawImage(dove.topLeft(), immagine);
}

bool suXWayland() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    // XWayland names its outputs XWAYLAND0, XWAYLAND1, ... (until version 23, which
    // offers the XWAYLAND extension instead and may take the compositor's names).
    for (const QScreen* s : QGuiApplication::screens())
        if (s->name().startsWith(QLatin1String("XWAYLAND"))) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const char nome[] = "XWAYLAND";
    xcb_query_extension_reply_t* r =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof nome - 1, nome), nullptr);
    const bool si = r && r->present;
    free(r);
    return si;
}

bool compositoreAttivo() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return true;
    return haProprietario(c, atomo(c, nomeSelezione(), true));
}

}  // namespace ciarlino
