#pragma once

#include <QLoggingCategory>

// Developer messages of the session-bus source ("ciarlino.intake.bus"): the
// monitor lost and back, connection attempts, refused calls.
Q_DECLARE_LOGGING_CATEGORY(logBus)
