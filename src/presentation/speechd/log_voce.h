#pragma once

#include <QLoggingCategory>

// Developer messages of the speech engine ("ciarlino.voce"): a speech service missing, silent
// or slow to let go.
Q_DECLARE_LOGGING_CATEGORY(lcVoce)
