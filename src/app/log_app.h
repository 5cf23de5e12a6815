#pragma once

#include <QLoggingCategory>

// Developer messages of the shell ("ciarlino.app": the tray, the single instance, the session)
// and of its overlay window ("ciarlino.app.overlay": the X server and the compositor).
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(categoriaOverlay)
