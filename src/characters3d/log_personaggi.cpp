/*
 * Defines the Qt logging category for messages from the 3D characters.
 */
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(logPersonaggi, "ciarlino.characters3d")
