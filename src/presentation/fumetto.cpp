#include "presentation/fumetto.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <atomic>
#include <cmath>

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

// Notification texts are shown as they are: line breaks become line separators (QTextLayout
// does not break at '\n' by itself), nothing else is interpreted.
QString perLayout(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QChar::LineSeparator);
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return s;
}

// Lays the text out at the column's width; returns the height of its lines.
double disponi(QTextLayout& layout) {
    QTextOption opzioni(Qt::AlignLeft);
    opzioni.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opzioni);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double h = 0;
    for (;;) {
        QTextLine riga = layout.createLine();
        if (!riga.isValid()) break;
        riga.setLineWidth(Fumetto::colonna);
        riga.setPosition(QPointF(0, h));
        h += riga.height();
    }
    layout.endLayout();
    return h;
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

Fumetto::Fumetto(QString titolo, QString testo)
    : titolo_(std::move(titolo)), testo_(std::move(testo)) {
    const double x = margine + latoIcona + spazio;
    double y = margine;
    double colonnaTesti = 0;
    bool primo = true;
    if (!titolo_.isEmpty()) {
        layoutTitolo_ =
            std::make_unique<QTextLayout>(perLayout(titolo_), carattere(13, QFont::DemiBold));
        const double h = disponi(*layoutTitolo_);
        rTitolo_ = QRectF(x, y, colonna, h);
        y += h;
        colonnaTesti += h;
        primo = false;
    }
    if (!testo_.isEmpty()) {
        if (!primo) {
            y += spazioTesti;
            colonnaTesti += spazioTesti;
        }
        layoutTesto_ =
            std::make_unique<QTextLayout>(perLayout(testo_), carattere(14, QFont::Normal));
        const double h = disponi(*layoutTesto_);
        rTesto_ = QRectF(x, y, colonna, h);
        colonnaTesti += h;
    }
    altezza_ = 2 * margine + std::max(latoIcona, colonnaTesti);
}

Fumetto::~Fumetto() = default;

int Fumetto::righeTitolo() const { return layoutTitolo_ ? layoutTitolo_->lineCount() : 0; }
int Fumetto::righeTesto() const { return layoutTesto_ ? layoutTesto_->lineCount() : 0; }

long Fumetto::immaginiPreparate() { return immagini.load(); }

void Fumetto::disegnaOmbra(QPainter& p, double dpr) const {
    // The card's shadow: black at 22 %, blurred (radius 12 taken as two standard deviations),
    // 5 points down. Blurred once, in device pixels, into a mask as large as the image.
    const QSizeF logico(larghezza + 2 * bordoImmagine, altezza_ + 2 * bordoImmagine);
    QImage maschera((logico * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    maschera.fill(Qt::transparent);
    {
        QPainter m(&maschera);
        m.setRenderHint(QPainter::Antialiasing);
        m.scale(dpr, dpr);
        m.translate(bordoImmagine, bordoImmagine + 5);
        m.fillPath(rettangoloArrotondato(QRectF(0, 0, larghezza, altezza_), 18), Qt::black);
    }
    QImage ombra = sfocaOmbra(maschera, 6.0 * dpr);
    ombra.setDevicePixelRatio(dpr);
    p.save();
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
    p.fillPath(rettangoloArrotondato(icona, 9), sfumatura);
    p.fillPath(campana(icona.center()), bianco);

    if (layoutTitolo_) {
        p.setPen(grigio(0.12));
        layoutTitolo_->draw(&p, rTitolo_.topLeft());
    }
    if (layoutTesto_) {
        p.setPen(grigio(0.28));
        layoutTesto_->draw(&p, rTesto_.topLeft());
    }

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
