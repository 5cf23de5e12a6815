#pragma once

#include <QLoggingCategory>

// Developer messages of the settings ("ciarlino.settings"): a settings file that
// cannot be read or written, a corrupt one set aside, a login item not written.
Q_DECLARE_LOGGING_CATEGORY(logSettings)
