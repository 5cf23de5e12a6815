#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <limits>
#include <memory>
#include <vector>

class QPainter;

namespace ciarlino {

// The bubble's tail: inside a rectangle, the triangle through its top-left corner, the middle
// of its right edge and its bottom-left corner (pointing right).
struct CodaDestra {
    static QPainterPath percorso(const QRectF& r);
};

// The speech bubble: a white card 300 points wide with a bell icon, the title and the body
// text, and a tail on its right pointing at the character. Its coordinates have their origin at
// the card's top-left corner; the tail and the shadow reach outside the card.
//
// The texts are laid out once, at construction, as plain text (no markup is ever interpreted;
// stray control characters are dropped, see testoPerLoSchermo) at a column of 224 points; the
// rendering (with the shadow blur) is done once per device pixel ratio and kept, so that the
// scene only moves, scales and fades a finished image.
//
// The card is never taller than `altezzaMassima` (at least the 56 points of an empty bubble):
// lines past it are left out and the last line shown ends with an ellipsis, so the layout and
// the image cost a bounded amount of time and memory whatever the texts. Text is clipped to the
// card (stacked combining marks never reach outside it).
// Needs a QGuiApplication (fonts). Not thread-safe; use on the UI thread.
class Fumetto final {
public:
    static constexpr double larghezza = 300;
    static constexpr double margine = 12;  // padding on all four sides
    static constexpr double latoIcona = 32;
    static constexpr double spazio = 10;      // between icon and texts
    static constexpr double spazioTesti = 3;  // between title and body
    static constexpr double colonna = 224;    // text column width
    // How far the cached image reaches beyond the card on each side (for the shadow and the
    // tail); the image's top-left corner lies at (−bordoImmagine, −bordoImmagine).
    static constexpr double bordoImmagine = 24;

    // `icona`: the notification's own icon, drawn in the symbol's square instead of the
    // bell (scaled to fit it, keeping its proportions); a null image is the bell.
    Fumetto(QString titolo, QString testo,
            double altezzaMassima = std::numeric_limits<double>::infinity(), QImage icona = {});
    ~Fumetto();
    Q_DISABLE_COPY_MOVE(Fumetto)

    // The texts as given (the reading time and the voice use them whole).
    const QString& titolo() const { return titolo_; }
    const QString& testo() const { return testo_; }
    double altezzaMassima() const { return altezzaMassima_; }
    // Whether the notification's own icon is drawn (false: the bell).
    bool conIconaPropria() const { return !icona_.isNull(); }
    // Whether some text was left out to keep the card within its height.
    bool tagliato() const { return tagliato_; }

    // 300 × (24 + max(32, title height + 3 + body height)); an empty text takes no space and
    // no gap.
    // Within altezzaMassima, lines past it are left out.
    QSizeF dimensione() const { return {larghezza, altezza_}; }
    double altezza() const { return altezza_; }
    // Where each text's lines lie, in bubble coordinates (empty rectangle for an empty text).
    QRectF rettangoloTitolo() const { return rTitolo_; }
    QRectF rettangoloTesto() const { return rTesto_; }
    int righeTitolo() const;
    int righeTesto() const;
    // The tail's rectangle: x 298–314, y 28–50, whatever the height.
    static QRectF rettangoloCoda() { return {larghezza - 2, 28, 16, 22}; }

    // The bubble rendered at device pixel ratio `dpr`, made on first request and kept (the
    // last three ratios asked for: a window's own ratio and an offscreen mask at ratio 1 may
    // alternate every frame). Its logical size is the card plus bordoImmagine on every side.
    // The reference holds until the next call.
    const QImage& immagine(double dpr) const;
    // Makes the image at `dpr` now (ahead of the first frame that shows it).
    void prepara(double dpr) const { (void)immagine(dpr); }

    // `riga` shortened with an ellipsis, when needed, so that it takes one line of the body's
    // column (a list of several notifications shows each on its own line).
    static QString suUnaRiga(const QString& riga);

    // How many bubble images have been rendered in this process (each includes one shadow
    // blur): lets benchmarks and tests show that frames reuse the cached image.
    static long immaginiPreparate();

private:
    void disegnaCartolina(QPainter& p) const;
    void disegnaOmbra(QPainter& p, double dpr) const;

    QString titolo_;
    QString testo_;
    QImage icona_;
    double altezzaMassima_;
    bool tagliato_ = false;
    std::unique_ptr<QTextLayout> layoutTitolo_;
    std::unique_ptr<QTextLayout> layoutTesto_;
    QRectF rTitolo_;
    QRectF rTesto_;
    double altezza_ = 0;
    mutable std::vector<QImage> cache_;  // newest last
};

}  // namespace ciarlino
