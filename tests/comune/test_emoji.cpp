// Emoji in colour: which stretches of a text are emoji, and that the widgets'
// style draws them with the colour font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>

#include "comune/gui/emoji.h"
#include "comune/widgets/stile_emoji.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

// Each expected stretch is a start and a length in UTF-16 units, so an emoji outside the basic
// plane takes two.
struct CasoTratti {
    const char* nome;
    const char16_t* testo;
    QList<Emoji::Tratto> attesi;
};
// GoogleTest finds this by overload and prints the case by name instead of dumping its bytes.
void PrintTo(const CasoTratti& c, std::ostream* os) { *os << c.nome; }

class Tratti : public ::testing::TestWithParam<CasoTratti> {};

TEST_P(Tratti, emojiStretchesAreWholeClusters) {
    EXPECT_EQ(Emoji::tratti(QString::fromUtf16(GetParam().testo)), GetParam().attesi);
}

// In the family, three emoji of two units and two joiners make 8, and the exclamation mark stays
// out. In the last case two neighbouring emoji merge into units 0 to 3; a space, x and a space
// follow, so the star starts at 7 with length 1. A bare heart counts as text, and only the
// selector U+FE0F makes it an emoji.
INSTANTIATE_TEST_SUITE_P(
    Testi, Tratti,
    ::testing::Values(
        CasoTratti{"plainText", u"Ciao 12 #3 ©", {}},
        CasoTratti{"cat", u"a \U0001F431 b", {{2, 2}}},
        CasoTratti{"skinTone", u"\U0001F44D\U0001F3FD", {{0, 4}}},
        CasoTratti{"family", u"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {{0, 8}}},
        CasoTratti{"astronaut", u"\U0001F9D1\u200D\U0001F680", {{0, 5}}},
        CasoTratti{"heartAsEmoji", u"\u2764\uFE0F", {{0, 2}}},
        CasoTratti{"heartAsText", u"\u2764 e \u2764\uFE0E", {}},
        CasoTratti{"keycap", u"1\uFE0F\u20E3", {{0, 3}}},
        CasoTratti{"flag", u"\U0001F1EE\U0001F1F9", {{0, 4}}},
        CasoTratti{"adjacentMerged", u"\U0001F3B2\U0001F996 x \u2B50", {{0, 4}, {7, 1}}}),
    ciarlino::test::NomeDelCaso{});

// How many pixels of `img` are clearly coloured (neither grey nor transparent).
int pixelColorati(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            // White, grey and black have no saturation, so plain black text on white adds nothing
            // to the count.
            if (c.alpha() > 200 && c.hsvSaturationF() > 0.35 && c.valueF() > 0.2) ++n;
        }
    return n;
}

QImage fotografia(QWidget& w) {
    // The widget is never shown, so no layout has sized it; without a size of its own the picture
    // could cut the text.
    w.resize(w.sizeHint().expandedTo(QSize(160, 30)));
    QImage img(w.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, which could pass for colour.
    img.fill(Qt::white);
    w.render(&img);
    return img;
}

TEST(StileEmoji, labelsAndPickers_drawTheirEmojiInColour) {
    // setStyle does not take ownership, so the style is declared before the widgets and is
    // destroyed after them.
    StileEmoji stile;
    QLabel etichetta(QStringLiteral("\U0001F431 Gattino"));
    etichetta.setStyle(&stile);
    EXPECT_GT(pixelColorati(fotografia(etichetta)), 30);
    // Text without emoji is the base style's, and stays black and white.
    QLabel semplice(QStringLiteral("Gattino"));
    semplice.setStyle(&stile);
    EXPECT_EQ(pixelColorati(fotografia(semplice)), 0);

    QComboBox scelta;
    scelta.setStyle(&stile);
    scelta.addItem(QStringLiteral("\U0001F431 Gattino"));
    EXPECT_GT(pixelColorati(fotografia(scelta)), 30);
}

// The leftmost column of `img` within rows y0..y1 holding dark ink.
int primaColonnaScura(const QImage& img, int y0, int y1) {
    // Columns are the outer loop, so the first hit is the smallest x. Coloured pixels count as ink
    // too, because an emoji may be too light for the grey threshold. Without ink the result is -1.
    for (int x = 0; x < img.width(); ++x)
        for (int y = y0; y < y1; ++y)
            if (qGray(img.pixel(x, y)) < 120 || pixelColorati(img.copy(x, y, 1, 1)) > 0) return x;
    return -1;
}

TEST(StileEmoji, menuEntries_drawTheirEmojiInColourWhereTheLabelStarts) {
    StileEmoji stile;
    QMenu menu;
    menu.setStyle(&stile);
    QAction* semplice = menu.addAction(QStringLiteral("Gattino"));
    QAction* conEmoji = menu.addAction(QStringLiteral("\U0001F431 Gattino"));
    conEmoji->setCheckable(true);
    conEmoji->setChecked(true);
    QAction* scorciatoia = menu.addAction(QStringLiteral("\U0001F996 Dinosauro"));
    scorciatoia->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Gives the menu its final size before the image is made from it and the entries are measured.
    menu.adjustSize();
    QImage img(menu.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    menu.render(&img);

    const QRect r1 = menu.actionGeometry(semplice), r2 = menu.actionGeometry(conEmoji),
                r3 = menu.actionGeometry(scorciatoia);
    EXPECT_EQ(pixelColorati(img.copy(r1)), 0);
    EXPECT_GT(pixelColorati(img.copy(r2)), 30);
    EXPECT_GT(pixelColorati(img.copy(r3)), 20);
    // The labels start where the style starts them (the check mark column left free).
    const int x1 = primaColonnaScura(img, r1.top() + 2, r1.bottom() - 2);
    // Cutting four pixels before the plain label's start leaves the check mark out, which would
    // otherwise be found as the first ink.
    const QImage senzaSegno = img.copy(r2.adjusted(x1 - 4, 0, 0, 0));
    // Adds the cut back: with x1 at 30 the crop starts at 26, and ink in its column 4 gives 30.
    // With no ink the -1 gives x1 - 5, outside the tolerance of 3.
    const int x2 = x1 - 4 + primaColonnaScura(senzaSegno, 2, r2.height() - 2);
    EXPECT_NEAR(x2, x1, 3);
    // The shortcut is still drawn, at the right.
    EXPECT_GE(primaColonnaScura(img.copy(r3.adjusted(r3.width() / 2, 0, 0, 0)), 2, r3.height() - 2),
              0);
}

TEST(DelegatoEmoji, listEntries_drawTheirEmojiInColour) {
    QComboBox scelta;
    scelta.addItem(QStringLiteral("\U0001F996 Dinosauro"));
    DelegatoEmoji delegato;
    // No view calls the delegate here, so the test fills in the rectangle, font and alignment
    // itself.
    QStyleOptionViewItem o;
    o.initFrom(&scelta);
    o.rect = QRect(0, 0, 200, 28);
    o.font = scelta.font();
    o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QImage img(200, 28, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    delegato.paint(&p, o, scelta.model()->index(0, 0));
    // Painting must be finished before the pixels are read.
    p.end();
    EXPECT_GT(pixelColorati(img), 30);
}

}  // namespace
}  // namespace ciarlino
