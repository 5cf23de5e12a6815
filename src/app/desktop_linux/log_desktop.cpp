/*
 * Defines the desktop logging category, with debug messages off by default.
 */
#include "app/desktop_linux/log_desktop.h"

Q_LOGGING_CATEGORY(lcDesktop, "ciarlino.desktop", QtInfoMsg)
