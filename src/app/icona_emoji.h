#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace ciarlino {

// One emoji drawn with the colour-emoji font, centred on a transparent square of
// lato × lato pixels.
QImage immagineEmoji(const QString& emoji, int lato);

// The tray icon for an emoji, in the sizes trays ask for.
QIcon iconaEmoji(const QString& emoji);

}  // namespace ciarlino
