/*
 * Finds the emoji in a text and gets them drawn in the colour font. The text is cut into grapheme
 * clusters, each judged by its code points, and neighbouring emoji clusters are joined into
 * stretches; these become font formats for a QTextLayout, which lays out and paints the single
 * line. Drawing one emoji into an image skips that path and uses the colour font directly.
 */
#include "comune/gui/emoji.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <algorithm>

namespace ciarlino::Emoji {
namespace {

// A range of code points with both ends included, so a single symbol has equal ends.
struct Intervallo {
    char32_t da;
    char32_t a;
};

// Symbols shown as emoji by default, without a variation selector (the emoji
// presentation property of Unicode), gathered into ranges. Within the big emoji
// blocks a few symbols default to text; drawn in colour they still read right.
constexpr Intervallo presentazioneEmoji[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},
    {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},
    {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},
    {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},
    {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7F0}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

bool perDifettoEmoji(char32_t c) {
    return std::any_of(std::begin(presentazioneEmoji), std::end(presentazioneEmoji),
                       [c](const Intervallo& i) { return c >= i.da && c <= i.a; });
}

constexpr char32_t selettoreTesto = 0xFE0E;
constexpr char32_t selettoreEmoji = 0xFE0F;
constexpr char32_t tastoRacchiuso = 0x20E3;
constexpr char32_t unione = 0x200D;

bool carnagione(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

// Whether one grapheme cluster is an emoji.
bool grafemaEmoji(QStringView grafema) {
    // Whole code points are needed here: most of the ranges lie above U+FFFF, where UTF-16 holds a
    // surrogate pair.
    const QList<uint> punti = grafema.toUcs4();
    // Tested before everything else, so that U+FE0E keeps as text even a symbol that defaults to
    // emoji.
    if (punti.isEmpty() || punti.contains(selettoreTesto)) return false;
    if (perDifettoEmoji(punti.front())) return true;
    // Here the cluster starts with a symbol that defaults to text, and something after it must
    // make it an emoji. The digit 1 followed by U+20E3 passes as a keycap, U+261D with a skin tone
    // passes too, and U+2764 joined by U+200D to U+1F525 passes because the second symbol is in
    // the table. A joiner alone is not enough, since other scripts use it between letters.
    return std::any_of(punti.begin(), punti.end(),
                       [](uint c) {
                           return c == selettoreEmoji || c == tastoRacchiuso || carnagione(c);
                       }) ||
           (punti.contains(unione) &&
            std::any_of(punti.begin(), punti.end(), [](uint c) { return perDifettoEmoji(c); }));
}

}  // namespace

QList<Tratto> tratti(const QString& testo) {
    QList<Tratto> risultato;
    if (testo.isEmpty()) return risultato;
    QTextBoundaryFinder confini(QTextBoundaryFinder::Grapheme, testo);
    qsizetype inizio = 0;
    // toNextBoundary gives -1 once the end has been passed, which ends the loop.
    for (qsizetype fine = confini.toNextBoundary(); fine > 0; fine = confini.toNextBoundary()) {
        if (grafemaEmoji(QStringView(testo).sliced(inizio, fine - inizio))) {
            // For "a😀😀b" the first emoji gives {1, 2}; the second starts at 3 = 1 + 2, so the
            // stretch grows to {1, 4}.
            if (!risultato.isEmpty() &&
                risultato.back().inizio + risultato.back().lunghezza == inizio)
                risultato.back().lunghezza += fine - inizio;
            else
                risultato.push_back({inizio, fine - inizio});
        }
        inizio = fine;
    }
    return risultato;
}

QFont carattere(const QFont& base) {
    QFont f = base;
    QStringList famiglie{famiglia};
    // setFamilies replaces the whole list, so the base's own families are added again as fallbacks
    // for characters the emoji font lacks.
    famiglie += base.families().isEmpty() ? QStringList{base.family()} : base.families();
    f.setFamilies(famiglie);
    return f;
}

QList<QTextLayout::FormatRange> formati(const QString& testo, const QFont& base) {
    QList<QTextLayout::FormatRange> risultato;
    const QList<Tratto> emoji = tratti(testo);
    if (emoji.isEmpty()) return risultato;
    QTextCharFormat formato;
    // FontPropertiesAll makes the format carry the size and style as well as the families.
    formato.setFont(carattere(base), QTextCharFormat::FontPropertiesAll);
    for (const Tratto& t : emoji) risultato.push_back({int(t.inizio), int(t.lunghezza), formato});
    return risultato;
}

void disegnaRiga(QPainter& p, const QRectF& rettangolo, int allineamento, const QString& testo,
                 const QFont& base) {
    // The device is passed so that the text is measured at the resolution it will be painted at.
    QTextLayout layout(testo, base, p.device());
    layout.setFormats(formati(testo, base));
    QTextOption opzioni;
    opzioni.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(opzioni);
    layout.beginLayout();
    QTextLine riga = layout.createLine();
    if (!riga.isValid()) {
        layout.endLayout();
        return;
    }
    // The line is laid out only when it gets a width, so this comes before its size is read. The
    // width is far beyond a real line's, and the alignment is worked out below from the natural
    // width.
    riga.setLineWidth(1e6);
    layout.endLayout();
    const double larghezza = riga.naturalTextWidth();
    const double altezza = riga.height();
    double x = rettangolo.left();
    // A text wider than the box overflows on the side away from its alignment: 140 wide in a box
    // of 100, it starts 40 before the left edge when right-aligned and 20 before it when centred.
    // The clip below cuts what sticks out.
    if (allineamento & Qt::AlignRight)
        x = rettangolo.right() - larghezza;
    else if (allineamento & Qt::AlignHCenter)
        x = rettangolo.left() + (rettangolo.width() - larghezza) / 2;
    double y = rettangolo.top();
    if (allineamento & Qt::AlignBottom)
        y = rettangolo.bottom() - altezza;
    else if (allineamento & Qt::AlignVCenter)
        y = rettangolo.top() + (rettangolo.height() - altezza) / 2;
    p.save();
    p.setClipRect(rettangolo, Qt::IntersectClip);
    layout.draw(&p, QPointF(x, y));
    p.restore();
}

QImage immagine(const QString& emoji, int lato) {
    QImage immagine(lato, lato, QImage::Format_ARGB32_Premultiplied);
    immagine.fill(Qt::transparent);
    // Three quarters of the side leaves a margin around the glyph: a side of 64 gives 48 pixels.
    // The size never goes below 8.
    QFont f(famiglia);
    // The colour font's glyphs are bitmaps: a pixel size near the image's keeps them sharp.
    f.setPixelSize(qMax(8, lato * 3 / 4));
    QPainter p(&immagine);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setFont(f);
    p.drawText(QRectF(0, 0, lato, lato), Qt::AlignCenter, emoji);
    return immagine;
}

}  // namespace ciarlino::Emoji
