#pragma once

#include <QLoggingCategory>

// Developer messages of the diagnostic log ("ciarlino.diagnostics"): a log that cannot be
// written. The user's own log is Registro.
Q_DECLARE_LOGGING_CATEGORY(logRegistro)
