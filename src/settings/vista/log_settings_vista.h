#pragma once

#include <QLoggingCategory>

// Developer messages of the settings window ("ciarlino.settings_vista").
Q_DECLARE_LOGGING_CATEGORY(lcVista)
