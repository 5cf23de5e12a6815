#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace ciarlino::Emoji {

// The colour-emoji font every emoji is drawn with, ahead of any other font: a
// desktop's text font often has black-and-white glyphs for some emoji, and those
// would otherwise win.
inline const QString famiglia = QStringLiteral("Noto Color Emoji");

// One stretch of a text made only of emoji, in UTF-16 units.
struct Tratto {
    qsizetype inizio = 0;
    qsizetype lunghezza = 0;
    bool operator==(const Tratto&) const = default;
};

// The stretches of `testo` that are emoji, each made of whole grapheme clusters
// (an emoji with its skin tone, a family joined with zero-width joiners and a
// flag stay in one stretch), adjacent emoji merged. A symbol that defaults to
// text (❤ without its variation selector, ©, digits) is not an emoji; with
// U+FE0F it is, with U+FE0E it stays text.
QList<Tratto> tratti(const QString& testo);

// `base` with the colour-emoji font first: same size and style.
QFont carattere(const QFont& base);

// The formats that draw the emoji of `testo` in the colour-emoji font, for a
// QTextLayout whose own font is `base`. Empty when the text holds no emoji.
QList<QTextLayout::FormatRange> formati(const QString& testo, const QFont& base);

// Draws one line of plain text `testo` in `rettangolo`, aligned by the
// Qt::Alignment bits of `allineamento`, with `base` for the text and the colour
// font for its emoji, in the painter's pen colour. The text is never markup.
void disegnaRiga(QPainter& p, const QRectF& rettangolo, int allineamento, const QString& testo,
                 const QFont& base);

// One emoji drawn with the colour-emoji font, centred on a transparent square of
// lato × lato pixels.
QImage immagine(const QString& emoji, int lato);

}  // namespace ciarlino::Emoji
