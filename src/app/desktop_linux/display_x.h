#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace ciarlino {

// Why the program cannot open its windows in this environment, in one line for the
// user; empty when it can. The overlay needs an X display (Wayland lets no client
// place or stack its windows): DISPLAY must name one that answers. A platform other
// than X chosen through QT_QPA_PLATFORM (offscreen, for tests and tools) is left to Qt.
QString displayMancante(const QProcessEnvironment& ambiente);

}  // namespace ciarlino
