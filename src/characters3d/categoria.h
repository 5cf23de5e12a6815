#pragma once

#include <QLoggingCategory>

// Developer messages of the 3D characters, the renderer and the host ("ciarlino.characters3d").
Q_DECLARE_LOGGING_CATEGORY(lcCharacters3d)
