#pragma once

#include <QList>
#include <QRect>

class QScreen;

namespace ciarlino {

// The screen a scene is played on: the one that holds the window with keyboard
// focus (on X11, the window named by _NET_ACTIVE_WINDOW), else the primary screen;
// null only when there is no screen at all.
QScreen* schermoAttivo();

// Of the screen rectangles, the index of the one sharing the largest area with
// finestra; -1 when none overlaps it (or finestra is empty).
int schermoPerFinestra(const QList<QRect>& schermi, const QRect& finestra);

}  // namespace ciarlino
