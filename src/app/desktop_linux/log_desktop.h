#pragma once

#include <QLoggingCategory>

// Developer messages of the Linux desktop services ("ciarlino.desktop": the X server and the
// compositor).
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
