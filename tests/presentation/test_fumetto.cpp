// The speech bubble: its size from the texts, its tail, its drawing and its cached image.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <vector>

#include "presentation/dino_scene.h"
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

// Columns of the image at ratio `dpr` within `zona` (bubble points) that hold ink, grouped
// into runs: one run per glyph.
struct Macchia {
    int da, a;     // pixel columns, inclusive
    int colorati;  // pixels of clear colour inside it
};
std::vector<Macchia> macchie(const QImage& img, double dpr, const QRectF& zona) {
    const auto px = [&](double v) { return int((v + Fumetto::bordoImmagine) * dpr); };
    std::vector<Macchia> risultato;
    int vuote = 2;
    for (int x = px(zona.left()); x < px(zona.right()); ++x) {
        int inchiostro = 0, colorati = 0;
        for (int y = px(zona.top()); y < px(zona.bottom()); ++y) {
            const QRgb c = img.pixel(x, y);
            const int croma =
                std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            if (qAlpha(c) < 200 || (qGray(c) > 215 && croma < 25)) continue;
            ++inchiostro;
            if (croma > 40) ++colorati;
        }
        if (inchiostro > 0) {
            // A run ends at a gap of two columns: the space between two emoji.
            if (vuote > 1) risultato.push_back({x, x, 0});
            risultato.back().a = x;
            risultato.back().colorati += colorati;
            vuote = 0;
        } else {
            ++vuote;
        }
    }
    return risultato;
}

TEST(Fumetto, emoji_eachOneGlyphInColour) {
    // A cat, a thumb with a skin tone, a family joined with zero-width joiners, and a heart
    // made an emoji by its variation selector: four glyphs, each coloured, none split.
    const QString emoji = QStringLiteral(
        "\U0001F431  \U0001F44D\U0001F3FD  "
        "\U0001F468\u200D\U0001F469\u200D\U0001F467  "
        "\u2764\uFE0F");
    for (const bool nelTitolo : {true, false}) {
        const Fumetto f(nelTitolo ? emoji : QStringLiteral("Tizio"), nelTitolo ? QString() : emoji);
        constexpr double dpr = 2;
        const QImage img = f.immagine(dpr).copy();
        const QRectF riga = nelTitolo ? f.rettangoloTitolo() : f.rettangoloTesto();
        ASSERT_FALSE(riga.isEmpty());
        const auto glifi = macchie(img, dpr, riga);
        ASSERT_EQ(glifi.size(), 4u) << (nelTitolo ? "title" : "body");
        const double em = (nelTitolo ? 13 : 14) * dpr;
        // The colour font draws the family as grey figures: for it, being one glyph is what
        // tells the colour font from a fallback.
        const bool colorato[] = {true, true, false, true};
        for (size_t i = 0; i < glifi.size(); ++i) {
            const Macchia& m = glifi[i];
            const int larga = m.a - m.da + 1;
            // One glyph: about an em wide (a thumb beside a brown square, or three people
            // side by side, would be two or three).
            EXPECT_GT(larga, 0.6 * em) << m.da;
            EXPECT_LT(larga, 1.5 * em) << m.da;
            // Drawn in colour: the monochrome fallback glyph has no hue at all.
            if (colorato[i]) EXPECT_GE(m.colorati, 20) << i;
        }
    }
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

TEST(Fumetto, bodyTallerThanAllowed_cutAtALineEndWithAnEllipsis) {
    const QString righe = QString(9999, QLatin1Char('\n')) + QStringLiteral("fine");
    Fumetto f(QStringLiteral("Tizio"), righe, 400);
    EXPECT_LE(f.altezza(), 400);
    EXPECT_GT(f.altezza(), 340) << "the room is used, not given up";
    EXPECT_TRUE(f.tagliato());
    EXPECT_EQ(f.testo(), righe) << "the whole text is kept for the voice and the reading time";
    EXPECT_GE(f.righeTesto(), 15);
    EXPECT_LE(f.rettangoloTesto().bottom(), f.altezza() - 12 + 0.01);
    const QImage& img = f.immagine(1);
    EXPECT_LE(img.height(), 400 + 48);
    EXPECT_EQ(img.width(), 300 + 48);

    // The same with words: whole lines, the last one ending in "…" inside the column.
    QString parole;
    for (int i = 0; i < 3000; ++i) parole += QStringLiteral("parola%1 ").arg(i);
    Fumetto g(QStringLiteral("Tizio"), parole, 200);
    EXPECT_TRUE(g.tagliato());
    EXPECT_LE(g.altezza(), 200);
    const QImage gi = disegnato(g);
    // Ink on the last line shown, nothing under it.
    const QRectF r = g.rettangoloTesto();
    auto inchiostro = [&](double y0, double y1) {
        for (double y = y0; y < y1; ++y)
            for (double x = r.left(); x < r.right(); ++x)
                if (qGray(punto(gi, x, y)) < 160) return true;
        return false;
    };
    EXPECT_TRUE(inchiostro(r.bottom() - 14, r.bottom()));
    EXPECT_FALSE(inchiostro(r.bottom() + 1, g.altezza() - 2));
}

TEST(Fumetto, textThatFits_isNotCutByTheBound) {
    Fumetto libero(QStringLiteral("Titolo"), QStringLiteral("uno\ndue\ntre"));
    Fumetto limitato(QStringLiteral("Titolo"), QStringLiteral("uno\ndue\ntre"), 500);
    EXPECT_FALSE(limitato.tagliato());
    EXPECT_DOUBLE_EQ(limitato.altezza(), libero.altezza());
    EXPECT_EQ(limitato.righeTesto(), 3);
}

TEST(Fumetto, titleFillingTheCard_leavesNoBodyAndStaysWithin) {
    Fumetto f(QString(2000, QLatin1Char('T')), QStringLiteral("corpo"), 120);
    EXPECT_TRUE(f.tagliato());
    EXPECT_LE(f.altezza(), 120);
    EXPECT_EQ(f.righeTesto(), 0);
    EXPECT_GE(f.righeTitolo(), 4);
}

TEST(Fumetto, tinyBound_isTheEmptyBubble) {
    Fumetto f(QStringLiteral("Titolo"), QStringLiteral("corpo"), 10);
    EXPECT_DOUBLE_EQ(f.altezza(), 56);
    EXPECT_EQ(f.righeTitolo(), 1);
}

TEST(Fumetto, hugeText_laidOutOnlyAsFarAsItCanShow) {
    // A megabyte on one line: only the start is laid out, in a bounded time and memory.
    const QString enorme(1 << 20, QLatin1Char('m'));
    Fumetto f(QStringLiteral("x"), enorme, 300);
    EXPECT_TRUE(f.tagliato());
    EXPECT_LE(f.altezza(), 300);
    EXPECT_LE(f.righeTesto(), 20);
}

TEST(Fumetto, controlCharacters_areNotDrawn) {
    // Stray bytes take no place on the line: the text lays out as if they were not there.
    Fumetto sporco(QStringLiteral("T\x01i\x7ftolo"), QStringLiteral("a\x1b[31mb\vc\fd"));
    Fumetto pulito(QStringLiteral("Titolo"), QStringLiteral("a[31mb\nc\nd"));
    EXPECT_EQ(sporco.righeTesto(), 3);
    EXPECT_EQ(disegnato(sporco), disegnato(pulito));
    EXPECT_EQ(sporco.titolo(), QStringLiteral("T\x01i\x7ftolo"));
}

TEST(Fumetto, stackedCombiningMarks_stayOnTheCard) {
    QString zalgo = QStringLiteral("a");
    for (int i = 0; i < 300; ++i) zalgo += QChar(i % 2 ? 0x0301 : 0x0316);
    Fumetto f(zalgo, zalgo + QStringLiteral(" b") + zalgo);
    const QImage img = disegnato(f);
    // Above the card (outside the shadow's reach, which is 5 points down) nothing but the
    // faint shadow: no ink of the marks.
    const double h = f.altezza();
    for (double x = 20; x < 290; x += 1) {
        for (double y = -Fumetto::bordoImmagine; y < 0; y += 1) {
            EXPECT_LT(qAlpha(punto(img, x, y)), 60) << x << "," << y;
            if (qAlpha(punto(img, x, y)) >= 60) return;
        }
        for (double y = h + 12; y < h + Fumetto::bordoImmagine; y += 1) {
            EXPECT_LT(qAlpha(punto(img, x, y)), 60) << x << "," << y;
            if (qAlpha(punto(img, x, y)) >= 60) return;
        }
    }
}

TEST(Fumetto, sceneBubble_staysInsideTheOverlayWithTheMargin) {
    const QString righe = QString(9999, QLatin1Char('\n')) + QStringLiteral("fine");
    for (const bool grafica3D : {false, true}) {
        DinoScene scena(QStringLiteral("Tizio"), righe, QStringLiteral("dino"), grafica3D, false,
                        [] {});
        scena.prepara(QSizeF(1280, 400), 2);
        const DinoScene::Disposizione d = scena.disposizione(1280, 0);
        EXPECT_LE(d.fumetto.bottom(), 400 - DinoScene::margine + 1e-9) << grafica3D;
        EXPECT_GT(d.fumetto.bottom(), 400 - DinoScene::margine - 20) << grafica3D;
        EXPECT_TRUE(scena.fumetto().tagliato());
        // The reading time still counts the whole text: 10,003 characters reach the cap.
        EXPECT_DOUBLE_EQ(scena.tempoDiLettura(), 9.0);
        EXPECT_EQ(scena.fumetto().testo(), righe);
    }
}

}  // namespace
}  // namespace ciarlino
