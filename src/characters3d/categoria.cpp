/*
 * Defines the logging category, with debug messages off by default.
 */
#include "characters3d/categoria.h"

Q_LOGGING_CATEGORY(lcCharacters3d, "ciarlino.characters3d", QtInfoMsg)
