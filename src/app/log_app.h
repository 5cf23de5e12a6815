#pragma once

#include <QLoggingCategory>

// Developer messages of the shell ("ciarlino.app": the tray, the single instance, the session).
Q_DECLARE_LOGGING_CATEGORY(lcApp)
