#include "presentation/fumetto.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "comune/gui/emoji.h"
#include "comune/pulizia_testo.h"
#include "presentation/sfocatura.h"

namespace ciarlino {

namespace {

std::atomic<long> immagini{0};

const QColor bianco(255, 255, 255);

QColor grigio(double g, double opacita = 1) { return QColor::fromRgbF(g, g, g, opacita); }

QFont carattere(double punti, QFont::Weight peso) {
    QFont f(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    f.setPixelSize(qRound(punti));
    f.setWeight(peso);
    // The same glyph advances at every device pixel ratio, so the layout made once fits every
    // rendering of it.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Notification texts are shown as a reader should see them: stray control characters go, line
// breaks become line separators (QTextLayout does not break at '\n' by itself), nothing else is
// interpreted.
QString perLayout(const QString& s) {
    QString t = testoPerLoSchermo(s);
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}

// At most `righe` lines can be shown: the text past what those lines could ever hold is not
// even laid out. A line holds at most a few hundred characters (zero-width marks included:
// more than that cannot be told apart on a 224-point line anyway), and a line break ends one.
QString inizioVisibile(const QString& s, qsizetype righe) {
    const qsizetype massimo = (righe + 1) * 512;
    qsizetype fine = std::min(s.size(), massimo);
    qsizetype interruzioni = 0;
    for (qsizetype i = 0; i < fine; ++i) {
        if (s.at(i) == QChar::LineSeparator && ++interruzioni > righe) {
            fine = i;
            break;
        }
    }
    if (fine == s.size()) return s;
    if (fine > 0 && s.at(fine - 1).isHighSurrogate()) --fine;
    return s.left(fine);
}

QTextOption opzioniTesto() {
    QTextOption opzioni(Qt::AlignLeft);
    opzioni.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return opzioni;
}

// Lays the layout's text out at the column's width, at most `righe` lines; returns the height
// of its lines and whether text was left over.
double disponiRighe(QTextLayout& layout, qsizetype righe, bool& avanza) {
    layout.setTextOption(opzioniTesto());
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double h = 0;
    avanza = false;
    for (qsizetype n = 0;; ++n) {
        QTextLine riga = layout.createLine();
        if (!riga.isValid()) break;
        if (n == righe) {
            // One line too many: the text does not fit. The extra line is never drawn.
            riga.setLineWidth(Fumetto::colonna);
            avanza = true;
            break;
        }
        riga.setLineWidth(Fumetto::colonna);
        riga.setPosition(QPointF(0, h));
        h += riga.height();
    }
    layout.endLayout();
    return h;
}

// One text in the column, no taller than `disponibile`: as many whole lines as fit, the last one
// ending in an ellipsis when text is left out. Empty (null layout, height 0) when not even one
// line fits or the text is empty.
struct Disposto {
    std::unique_ptr<QTextLayout> layout;
    double altezza = 0;
    bool tagliato = false;
};

// A layout of `testo` whose emoji are drawn in colour, whatever glyphs the text font has for them.
std::unique_ptr<QTextLayout> nuovoLayout(const QString& testo, const QFont& font) {
    auto layout = std::make_unique<QTextLayout>(testo, font);
    layout->setFormats(Emoji::formati(testo, font));
    return layout;
}

Disposto disponi(const QString& testo, const QFont& font, double disponibile) {
    Disposto d;
    if (testo.isEmpty()) return d;
    const QFontMetricsF metriche(font);
    const double passo = std::max(1.0, metriche.height());
    // Lines of this font that fit; a mark stacked high may make a line taller, which only
    // leaves fewer of them.
    const double quante = std::floor(disponibile / passo + 1e-9);
    if (quante < 1) {
        d.tagliato = true;
        return d;
    }
    const qsizetype righe = quante > 1e6 ? qsizetype(1e6) : qsizetype(quante);
    const QString completo = perLayout(testo);
    QString visibile = inizioVisibile(completo, righe);
    bool avanza = false;
    auto layout = nuovoLayout(visibile, font);
    double h = disponiRighe(*layout, righe, avanza);
    // Taller lines than the font's own (stacked marks) may still overflow: drop lines.
    qsizetype mostrate = layout->lineCount() - (avanza ? 1 : 0);
    while (mostrate > 1 && h > disponibile) {
        h -= layout->lineAt(int(mostrate - 1)).height();
        --mostrate;
        avanza = true;
    }
    avanza = avanza || visibile.size() < completo.size();
    if (avanza) {
        // The last line shown ends with an ellipsis, within the column.
        const QTextLine ultima = layout->lineAt(int(mostrate - 1));
        QString coda = visibile.mid(ultima.textStart(), ultima.textLength());
        while (!coda.isEmpty() && (coda.back() == QChar::LineSeparator || coda.back().isSpace()))
            coda.chop(1);
        coda = metriche.elidedText(coda + QChar(0x2026), Qt::ElideRight, Fumetto::colonna);
        if (!coda.endsWith(QChar(0x2026))) coda = QString(QChar(0x2026));
        visibile = visibile.left(ultima.textStart()) + coda;
        layout = nuovoLayout(visibile, font);
        bool ancora = false;
        h = disponiRighe(*layout, mostrate, ancora);
        d.tagliato = true;
    }
    d.layout = std::move(layout);
    d.altezza = h;
    return d;
}

QPainterPath rettangoloArrotondato(const QRectF& r, double raggio) {
    QPainterPath p;
    p.addRoundedRect(r, raggio, raggio);
    return p;
}

// A filled bell, about as large as a 14-point semibold symbol, centred on `c`.
QPainterPath campana(QPointF c) {
    const double x = c.x(), y = c.y();
    QPainterPath p;
    // Bell body: a dome that widens into a flared rim.
    p.moveTo(x - 5.0, y + 3.2);
    p.cubicTo(x - 5.0, y - 1.5, x - 4.6, y - 5.6, x, y - 5.6);
    p.cubicTo(x + 4.6, y - 5.6, x + 5.0, y - 1.5, x + 5.0, y + 3.2);
    p.cubicTo(x + 5.0, y + 3.9, x + 6.6, y + 4.3, x + 6.6, y + 5.1);
    p.cubicTo(x + 6.6, y + 5.6, x + 6.2, y + 5.9, x + 5.7, y + 5.9);
    p.lineTo(x - 5.7, y + 5.9);
    p.cubicTo(x - 6.2, y + 5.9, x - 6.6, y + 5.6, x - 6.6, y + 5.1);
    p.cubicTo(x - 6.6, y + 4.3, x - 5.0, y + 3.9, x - 5.0, y + 3.2);
    p.closeSubpath();
    // The knob on top and the clapper below the rim.
    p.addEllipse(QPointF(x, y - 6.3), 1.4, 1.4);
    QPainterPath batacchio;
    batacchio.moveTo(x - 2.3, y + 6.6);
    batacchio.arcTo(QRectF(x - 2.3, y + 4.4, 4.6, 4.6), 180, 180);
    batacchio.closeSubpath();
    p.addPath(batacchio);
    p.setFillRule(Qt::WindingFill);
    return p;
}

}  // namespace

QPainterPath CodaDestra::percorso(const QRectF& r) {
    QPainterPath p;
    p.moveTo(r.topLeft());
    p.lineTo(r.right(), r.center().y());
    p.lineTo(r.bottomLeft());
    p.closeSubpath();
    return p;
}

Fumetto::Fumetto(QString titolo, QString testo, double altezzaMassima, QImage icona)
    : titolo_(std::move(titolo)),
      testo_(std::move(testo)),
      icona_(std::move(icona)),
      altezzaMassima_(std::max(altezzaMassima, 2 * margine + latoIcona)) {
    const double x = margine + latoIcona + spazio;
    double disponibile = altezzaMassima_ - 2 * margine;
    double y = margine;
    double colonnaTesti = 0;
    Disposto titolo_disposto = disponi(titolo_, carattere(13, QFont::DemiBold), disponibile);
    if (titolo_disposto.layout) {
        rTitolo_ = QRectF(x, y, colonna, titolo_disposto.altezza);
        y += titolo_disposto.altezza + spazioTesti;
        colonnaTesti += titolo_disposto.altezza + spazioTesti;
        disponibile -= titolo_disposto.altezza + spazioTesti;
        layoutTitolo_ = std::move(titolo_disposto.layout);
    }
    tagliato_ = titolo_disposto.tagliato;
    Disposto testo_disposto;
    if (tagliato_) {
        // The title alone fills the card (its last line carries the ellipsis).
        testo_disposto.tagliato = !testo_.isEmpty();
    } else {
        testo_disposto = disponi(testo_, carattere(14, QFont::Normal), disponibile);
    }
    if (testo_disposto.layout) {
        rTesto_ = QRectF(x, y, colonna, testo_disposto.altezza);
        colonnaTesti += testo_disposto.altezza;
        layoutTesto_ = std::move(testo_disposto.layout);
    } else if (layoutTitolo_) {
        colonnaTesti -= spazioTesti;  // no body: no gap under the title
    }
    tagliato_ = tagliato_ || testo_disposto.tagliato;
    if (tagliato_ && !layoutTesto_ && layoutTitolo_ && !titolo_disposto.tagliato) {
        // The body did not get a single line: the title's last line says that text follows.
        Disposto ridisposto =
            disponi(titolo_ + QChar(0x2026), carattere(13, QFont::DemiBold), rTitolo_.height());
        if (ridisposto.layout) layoutTitolo_ = std::move(ridisposto.layout);
    }
    altezza_ = std::min(altezzaMassima_, 2 * margine + std::max(latoIcona, colonnaTesti));
}

Fumetto::~Fumetto() = default;

int Fumetto::righeTitolo() const { return layoutTitolo_ ? layoutTitolo_->lineCount() : 0; }
int Fumetto::righeTesto() const { return layoutTesto_ ? layoutTesto_->lineCount() : 0; }

QString Fumetto::suUnaRiga(const QString& riga) {
    const QFontMetricsF metriche(carattere(14, QFont::Normal));
    return metriche.elidedText(testoPerLoSchermo(riga), Qt::ElideRight, colonna);
}

long Fumetto::immaginiPreparate() { return immagini.load(); }

void Fumetto::disegnaOmbra(QPainter& p, double dpr) const {
    // The card's shadow: black at 22 %, blurred (radius 12 taken as two standard deviations),
    // 5 points down. Blurred once into a mask as large as the image; a blur this soft has no
    // detail finer than a point, so above ratio 1 it is made at ratio 1 and drawn scaled up
    // (a quarter of the work at ratio 2).
    const double dprOmbra = std::min(dpr, 1.0);
    const QSizeF logico(larghezza + 2 * bordoImmagine, altezza_ + 2 * bordoImmagine);
    QImage maschera((logico * dprOmbra).toSize(), QImage::Format_ARGB32_Premultiplied);
    maschera.fill(Qt::transparent);
    {
        QPainter m(&maschera);
        m.setRenderHint(QPainter::Antialiasing);
        m.scale(dprOmbra, dprOmbra);
        m.translate(bordoImmagine, bordoImmagine + 5);
        m.fillPath(rettangoloArrotondato(QRectF(0, 0, larghezza, altezza_), 18), Qt::black);
    }
    QImage ombra = sfocaOmbra(maschera, 6.0 * dprOmbra);
    ombra.setDevicePixelRatio(dprOmbra);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(0.22);
    p.drawImage(QPointF(-bordoImmagine, -bordoImmagine), ombra);
    p.restore();
}

void Fumetto::disegnaCartolina(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath carta = rettangoloArrotondato(QRectF(0, 0, larghezza, altezza_), 18);
    p.fillPath(carta, bianco);

    // Icon: green rounded square with a white bell.
    const QRectF icona(margine, margine, latoIcona, latoIcona);
    QLinearGradient sfumatura(icona.topLeft(), icona.bottomRight());
    sfumatura.setColorAt(0, QColor::fromRgbF(0.30, 0.78, 0.52));
    sfumatura.setColorAt(1, QColor::fromRgbF(0.15, 0.55, 0.60));
    if (icona_.isNull()) {
        p.fillPath(rettangoloArrotondato(icona, 9), sfumatura);
        p.fillPath(campana(icona.center()), bianco);
    } else {
        // The notification's own icon, whole, centred in the symbol's square, with its
        // rounded corners.
        QSizeF lato = icona_.size();
        lato.scale(icona.size(), Qt::KeepAspectRatio);
        QRectF dove(QPointF(0, 0), lato);
        dove.moveCenter(icona.center());
        p.save();
        p.setClipPath(rettangoloArrotondato(icona, 9));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(dove, icona_);
        p.restore();
    }

    // Whatever a text's glyphs do (marks stacked far above or below their line), they stay on
    // the card.
    p.save();
    p.setClipPath(carta, Qt::IntersectClip);
    if (layoutTitolo_) {
        p.setPen(grigio(0.12));
        layoutTitolo_->draw(&p, rTitolo_.topLeft());
    }
    if (layoutTesto_) {
        p.setPen(grigio(0.28));
        layoutTesto_->draw(&p, rTesto_.topLeft());
    }
    p.restore();

    QPen bordo(grigio(0, 0.06), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    bordo.setMiterLimit(5);
    p.strokePath(carta, bordo);

    p.fillPath(CodaDestra::percorso(rettangoloCoda()), bianco);
}

const QImage& Fumetto::immagine(double dpr) const {
    for (const QImage& img : cache_) {
        if (img.devicePixelRatio() == dpr) return img;
    }
    const QSizeF logico(larghezza + 2 * bordoImmagine, altezza_ + 2 * bordoImmagine);
    QImage img(QSize(static_cast<int>(std::ceil(logico.width() * dpr)),
                     static_cast<int>(std::ceil(logico.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.translate(bordoImmagine, bordoImmagine);
        disegnaOmbra(p, dpr);
        disegnaCartolina(p);
    }
    ++immagini;
    if (cache_.size() >= 3) cache_.erase(cache_.begin());
    cache_.push_back(std::move(img));
    return cache_.back();
}

}  // namespace ciarlino
