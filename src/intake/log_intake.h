#pragma once

#include <QLoggingCategory>

// Developer messages of the intake ("ciarlino.intake"): trust and the notification
// centre coming and going, banners reported and hidden. Never the notifications' texts.
Q_DECLARE_LOGGING_CATEGORY(logIntake)
