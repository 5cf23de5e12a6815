#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace ciarlino {

// The side of the tray icon's image; trays scale it to their own size.
inline constexpr int latoIcona = 64;

// One emoji drawn with the colour-emoji font, centred on a transparent square of
// lato × lato pixels.
QImage immagineEmoji(const QString& emoji, int lato);

// The tray icon for an emoji. Safe to call on any thread for immagineEmoji; the
// icon itself on the UI thread.
QIcon iconaEmoji(const QString& emoji);

}  // namespace ciarlino
