#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace ciarlino {

// Follows whether a compositing manager runs, for a window that is translucent while one does
// and shaped to what it paints while none does.
class OsservatoreCompositore {
public:
    virtual ~OsservatoreCompositore() = default;
    // Whether one runs now (where it cannot be followed: whether one ran when it was made).
    virtual bool attivo() const = 0;
    // `cambiato` is called each time one comes (true) or goes (false), from the event loop and
    // never after the watcher is gone; it replaces the one given before.
    virtual void alCambio(std::function<void(bool attivo)> cambiato) = 0;
};

// Puts the pixels of one window on screen straight, past the toolkit's painting of it (which
// costs a round trip to the display server and a pass over the toolkit's own buffer per frame).
// The parts of the window that come into view (it is shown, exposed) are transparent until
// something is shown there.
class PixelFinestra {
public:
    virtual ~PixelFinestra() = default;
    // Shows `immagine` (premultiplied ARGB32) with its top-left corner at `dove`, in the window's
    // device pixels. False when the display cannot take it; then nothing was shown.
    virtual bool mostra(const QImage& immagine, QPoint dove) = 0;
    // Makes `dove` (the window's device pixels) transparent.
    virtual void svuota(const QRect& dove) = 0;
};

// What the program asks of the desktop it runs on: its tray, the screen the user works on, its
// display server and compositor, its notification server. Answers that travel over the bus
// come later, from the event loop, never before the question has returned and never after the
// services are gone. The program hands in the one that speaks to the real desktop (X11 and the
// session bus); tests, the one held in memory.
class ServiziDesktop {
public:
    virtual ~ServiziDesktop() = default;

    // Asks whether a StatusNotifierItem host is registered; `risposta` gets false also when
    // nobody answers.
    virtual void chiediOspiteSni(std::function<void(bool presente)> risposta) = 0;
    // Whether an XEmbed system tray runs now.
    virtual bool vassoioXEmbed() = 0;
    // `arrivato` is called each time a StatusNotifierItem watcher appears on the bus (a host
    // may have come with it: ask again); it replaces the one given before.
    virtual void alNuovoVassoio(std::function<void()> arrivato) = 0;

    // The screen a scene is played on: the one the user works on; null only when there is no
    // screen at all.
    virtual QScreen* schermoAttivo() = 0;
    // The part of `schermo` (not null) that the desktop's panels leave free.
    virtual QRect areaDisponibile(QScreen* schermo) = 0;

    // Whether the display server is XWayland.
    virtual bool suXWayland() = 0;
    // A watcher of the compositor, following it from now on for as long as it lives.
    virtual std::unique_ptr<OsservatoreCompositore> osservaCompositore() = 0;
    // The way to put the pixels of the native window `finestra` on screen straight; null where
    // there is none (the toolkit then paints the window as usual). It must not outlive the
    // window.
    virtual std::unique_ptr<PixelFinestra> pixelDiretti(quintptr finestra) = 0;

    // Asks whether a notification server answers; `risposta` gets nothing when one does, else
    // the reason it does not.
    virtual void chiediServerNotifiche(
        std::function<void(std::optional<QString> errore)> risposta) = 0;
    // Shows one notification of the program's own; `risposta` gets nothing when the server
    // took it, else its error.
    virtual void inviaNotifica(const QString& titolo, const QString& corpo,
                               std::function<void(std::optional<QString> errore)> risposta) = 0;
};

}  // namespace ciarlino
