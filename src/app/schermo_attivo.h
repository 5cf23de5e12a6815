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

// Of the screen rectangles, the index of the one sharing the largest area with
// finestra; -1 when none overlaps it (or finestra is empty).
int schermoPerFinestra(const QList<QRect>& schermi, const QRect& finestra);

}  // namespace ciarlino
