#pragma once

#include <QLoggingCategory>

// Developer logging of the shell.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
