// The speech bubble: its size from the texts, its tail, its drawing and its cached image.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "presentation/fumetto.h"

namespace ciarlino {
namespace {

QImage disegnato(const Fumetto& f, double dpr = 1) {
    const QImage& img = f.immagine(dpr);
    return img.copy();
}

// The pixel at bubble point (x, y) of the cached image at ratio 1.
QRgb punto(const QImage& img, double x, double y) {
    return img.pixel(static_cast<int>(x + Fumetto::bordoImmagine),
                     static_cast<int>(y + Fumetto::bordoImmagine));
}

bool bianco(QRgb c) {
    return qAlpha(c) == 255 && qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250;
}

TEST(Fumetto, oneLineTexts_heightFromBothLines) {
    Fumetto f(QStringLiteral("Messaggi"), QStringLiteral("Ciao"));
    EXPECT_EQ(f.righeTitolo(), 1);
    EXPECT_EQ(f.righeTesto(), 1);
    const QRectF t = f.rettangoloTitolo(), b = f.rettangoloTesto();
    EXPECT_EQ(f.dimensione().width(), 300);
    EXPECT_DOUBLE_EQ(t.left(), 54);
    EXPECT_DOUBLE_EQ(t.top(), 12);
    EXPECT_DOUBLE_EQ(b.top(), t.bottom() + 3);
    EXPECT_DOUBLE_EQ(b.width(), 224);
    EXPECT_DOUBLE_EQ(f.altezza(), 24 + std::max(32.0, t.height() + 3 + b.height()));
    // Lines of a 13- and a 14-point face: together more than the icon.
    EXPECT_GT(t.height(), 13);
    EXPECT_GT(b.height(), 14);
}

TEST(Fumetto, emptyTexts_iconKeepsItsSize) {
    Fumetto f{QString(), QString()};
    EXPECT_DOUBLE_EQ(f.altezza(), 24 + 32);
    EXPECT_EQ(f.righeTitolo() + f.righeTesto(), 0);
}

TEST(Fumetto, longBody_wrapsAt224AndGrowsDownwards) {
    const QString lungo = QStringLiteral(
        "Domani la riunione è spostata alle dieci nella sala grande al secondo piano; porta il "
        "portatile, le slide della settimana scorsa e qualcosa da mangiare per tutti quanti.");
    Fumetto corto(QStringLiteral("Lavoro"), QStringLiteral("Ok"));
    Fumetto f(QStringLiteral("Lavoro"), lungo);
    EXPECT_GE(f.righeTesto(), 4);
    EXPECT_EQ(f.dimensione().width(), 300);
    const double riga = corto.rettangoloTesto().height();
    EXPECT_NEAR(f.rettangoloTesto().height(), riga * f.righeTesto(), 0.01);
    EXPECT_DOUBLE_EQ(f.altezza(), f.rettangoloTesto().bottom() + 12);
    // Nothing cut off: the last line's ink lies inside the card.
    const QImage img = disegnato(f);
    bool inchiostro = false;
    const double y = f.rettangoloTesto().bottom() - riga / 2;
    for (double x = 54; x < 278; ++x) {
        const QRgb c = punto(img, x, y);
        inchiostro |= qGray(c) < 160;
    }
    EXPECT_TRUE(inchiostro);
}

TEST(Fumetto, wordWiderThanTheColumn_isBrokenNotCut) {
    Fumetto f(QStringLiteral("x"), QString(200, QLatin1Char('m')));
    EXPECT_GT(f.righeTesto(), 3);
    EXPECT_EQ(f.dimensione().width(), 300);
}

TEST(Fumetto, lineBreaksInTheText_startNewLines) {
    Fumetto f(QStringLiteral("x"), QStringLiteral("uno\ndue\r\ntre"));
    EXPECT_EQ(f.righeTesto(), 3);
}

TEST(Fumetto, tail_spans298to314and28to50WhateverTheHeight) {
    EXPECT_EQ(Fumetto::rettangoloCoda(), QRectF(298, 28, 16, 22));
    const QPainterPath coda = CodaDestra::percorso(Fumetto::rettangoloCoda());
    EXPECT_EQ(coda.elementAt(1).x, 314);
    EXPECT_EQ(coda.elementAt(1).y, 39);
    for (const QString& testo : {QStringLiteral("breve"), QString(400, QLatin1Char('a'))}) {
        Fumetto f(QStringLiteral("t"), testo);
        const QImage img = disegnato(f);
        EXPECT_TRUE(bianco(punto(img, 305, 39))) << "inside the tail";
        EXPECT_TRUE(bianco(punto(img, 310, 39))) << "near the tip";
        EXPECT_TRUE(bianco(punto(img, 299.5, 29.5))) << "the base covers the border";
        EXPECT_FALSE(bianco(punto(img, 312, 31))) << "outside the triangle";
        EXPECT_FALSE(bianco(punto(img, 305, 26))) << "above the tail";
        EXPECT_FALSE(bianco(punto(img, 316, 39))) << "past the tip";
    }
}

TEST(Fumetto, card_roundedWhiteWithShadowBelow) {
    Fumetto f(QStringLiteral("Titolo"), QStringLiteral("Testo"));
    const QImage img = disegnato(f);
    const double h = f.altezza();
    EXPECT_TRUE(bianco(punto(img, 150, h - 3)));
    EXPECT_FALSE(bianco(punto(img, 1, 1))) << "corner radius 18";
    // The shadow falls 5 points down: darker below the card than above it.
    const QRgb sotto = punto(img, 150, h + 4), sopra = punto(img, 150, -4);
    EXPECT_GT(qAlpha(sotto), qAlpha(sopra));
    EXPECT_GT(qAlpha(sotto), 10);
    EXPECT_EQ(qRed(sotto), 0);
    // Icon: gradient from green (top-left) to teal (bottom-right), the bell white in its middle.
    const QRgb alto = punto(img, 17, 17), basso = punto(img, 39, 39);
    EXPECT_GT(qGreen(alto), qGreen(basso));
    EXPECT_GT(qBlue(basso), qRed(basso));
    EXPECT_TRUE(bianco(punto(img, 28, 28)));
}

TEST(Fumetto, markup_isShownAsTheCharactersItIs) {
    const QString testo = QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">");
    Fumetto f(QString(), testo);
    EXPECT_EQ(f.testo(), testo);
    const QImage img = disegnato(f);
    // The ink of the first line reaches across most of the column: the tags are drawn as
    // letters, not obeyed (bold "x" alone would be a few points wide, an image none).
    int primo = 1000, ultimo = -1;
    const QRectF r = f.rettangoloTesto();
    for (double y = r.top(); y < r.top() + 17; ++y) {
        for (double x = r.left(); x < r.right(); ++x) {
            if (qGray(punto(img, x, y)) < 160) {
                primo = std::min(primo, int(x));
                ultimo = std::max(ultimo, int(x));
            }
        }
    }
    EXPECT_GT(ultimo - primo, 150);
    EXPECT_GE(f.righeTesto(), 1);
}

TEST(Fumetto, image_madeOncePerRatio) {
    Fumetto f(QStringLiteral("Titolo"), QStringLiteral("Testo"));
    const long prima = Fumetto::immaginiPreparate();
    const qint64 chiave = f.immagine(2).cacheKey();
    // A window at ratio 2 and a mask at ratio 1, frame after frame: each made once.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.immagine(2).cacheKey(), chiave);
        EXPECT_DOUBLE_EQ(f.immagine(1).devicePixelRatio(), 1);
    }
    EXPECT_EQ(Fumetto::immaginiPreparate(), prima + 2);
    const QImage& img = f.immagine(2);
    EXPECT_EQ(img.width(), 2 * (300 + 48));
    EXPECT_EQ(img.height(), qCeil(2 * (f.altezza() + 48)));
    EXPECT_DOUBLE_EQ(img.devicePixelRatio(), 2);
}

}  // namespace
}  // namespace ciarlino
