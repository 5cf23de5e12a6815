#pragma once

#include <QLoggingCategory>

// Developer messages of the diagnostics ("ciarlino.diagnostics"): a log or a
// recording that cannot be written. The user's own log is Registro.
Q_DECLARE_LOGGING_CATEGORY(logDiagnostics)
