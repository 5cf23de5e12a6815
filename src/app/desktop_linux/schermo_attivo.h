#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>

class QScreen;

namespace ciarlino {

// The screen a scene is played on: the one that holds the window with keyboard
// focus (on X11, the window named by _NET_ACTIVE_WINDOW), else, in a sway session
// (whose native windows X11 never sees), sway's focused output, else the primary
// screen; null only when there is no screen at all.
QScreen* schermoAttivo();

// The rectangle of the focused output in sway's answer to GET_OUTPUTS (a JSON
// array of outputs, each with "focused" and "rect"); empty when none is focused
// or the answer is not one.
QRect uscitaAttivaSway(const QByteArray& risposta);

// The screen's area without the desktop's panels. Qt takes the X11 work area
// (_NET_WORKAREA) into account only with a single screen; with more, it gives the
// whole screen, and the overlay would lie under a top bar such as GNOME's. Then the
// screen is cut to the work area, which X11 publishes as one rectangle of the whole
// desktop (a panel on one screen takes its band off the others too).
QRect areaDisponibile(QScreen* schermo);

// The screen (Qt's geometry, its device pixel ratio) cut to the X11 work area (in
// device pixels, as X11 gives it); the whole screen when they do not overlap.
QRect tagliaAlLavoro(const QRect& schermo, qreal rapporto, const QRect& lavoro);

// Of the screen rectangles, the index of the one sharing the largest area with
// finestra; -1 when none overlaps it (or finestra is empty).
int schermoPerFinestra(const QList<QRect>& schermi, const QRect& finestra);

}  // namespace ciarlino
