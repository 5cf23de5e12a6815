#include "app/log_app.h"

Q_LOGGING_CATEGORY(lcApp, "ciarlino.app", QtInfoMsg)
Q_LOGGING_CATEGORY(categoriaOverlay, "ciarlino.app.overlay", QtInfoMsg)
