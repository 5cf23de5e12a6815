#pragma once

#include <QLoggingCategory>

// Developer messages of the recording ("ciarlino.diagnostics.registratore"): a recording
// written or one that cannot be.
Q_DECLARE_LOGGING_CATEGORY(logDiagnostics)
