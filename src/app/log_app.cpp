/*
 * Defines the shell's logging category; debug messages stay off by default.
 */
#include "app/log_app.h"

Q_LOGGING_CATEGORY(lcApp, "ciarlino.app", QtInfoMsg)
