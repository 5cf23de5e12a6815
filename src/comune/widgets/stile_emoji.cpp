/*
 * Draws interface text that contains emoji through the Emoji helpers and leaves the remaining text
 * to the base style or delegate. Both classes follow the same path: Emoji::tratti decides whether
 * a text needs special drawing, the base draws whatever surrounds it, and Emoji::disegnaRiga
 * paints the line on top. Plain item texts come with their rectangle, but a menu entry's label
 * position has to be measured from the base style's own output. Those measurements are cached in
 * the style and reused by later paints.
 */
#include "comune/widgets/stile_emoji.h"

#include <QApplication>
#include <QPainter>

#include "comune/gui/emoji.h"

namespace ciarlino {
namespace {

// The text a style shows for `testo` when it underlines mnemonics: "&&" is one
// ampersand, a single one marks the next letter and is not drawn.
QString senzaMnemonici(const QString& testo) {
    // For example, "Taglia && &incolla" becomes "Taglia & incolla"; a lone ampersand at the very
    // end is dropped too.
    QString risultato;
    risultato.reserve(testo.size());
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (testo.at(i) == QLatin1Char('&')) {
            if (i + 1 < testo.size() && testo.at(i + 1) == QLatin1Char('&')) {
                risultato += QLatin1Char('&');
                // Skips the second half of the pair, so that it isn't read as a marker for the
                // letter after it.
                ++i;
            }
            continue;
        }
        risultato += testo.at(i);
    }
    return risultato;
}

}  // namespace

StileEmoji::StileEmoji() : QProxyStyle() {}

void StileEmoji::drawItemText(QPainter* painter, const QRect& rettangolo, int allineamento,
                              const QPalette& tavolozza, bool abilitato, const QString& testo,
                              QPalette::ColorRole ruolo) const {
    // Wrapped or multi-line texts hold no emoji here; those the base style draws.
    const bool unaRiga = !(allineamento & Qt::TextWordWrap) && !testo.contains(QLatin1Char('\n'));
    if (!unaRiga || Emoji::tratti(testo).isEmpty()) {
        QProxyStyle::drawItemText(painter, rettangolo, allineamento, tavolozza, abilitato, testo,
                                  ruolo);
        return;
    }
    // The painter belongs to the caller, so its pen is put back at the end. With NoRole the
    // caller's pen is used as it is, even for disabled text.
    const QPen prima = painter->pen();
    if (ruolo != QPalette::NoRole) painter->setPen(QPen(tavolozza.brush(ruolo), prima.widthF()));
    if (!abilitato && ruolo != QPalette::NoRole)
        painter->setPen(QPen(tavolozza.brush(QPalette::Disabled, ruolo), prima.widthF()));
    const QString visibile = (allineamento & (Qt::TextShowMnemonic | Qt::TextHideMnemonic))
                                 ? senzaMnemonici(testo)
                                 : testo;
    Emoji::disegnaRiga(*painter, rettangolo, allineamento, visibile, painter->font());
    painter->setPen(prima);
}

void StileEmoji::drawControl(ControlElement elemento, const QStyleOption* opzione,
                             QPainter* painter, const QWidget* widget) const {
    const auto* voce = qstyleoption_cast<const QStyleOptionMenuItem*>(opzione);
    // Text after a tab is the shortcut: "Apri\tCtrl+O" gives tab 4 and the label "Apri". Without a
    // tab the index is -1, and left(-1) returns the whole text.
    const qsizetype tab = voce ? voce->text.indexOf(QLatin1Char('\t')) : -1;
    const QString etichetta = voce ? voce->text.left(tab) : QString();
    if (elemento != CE_MenuItem || !voce || Emoji::tratti(etichetta).isEmpty()) {
        QProxyStyle::drawControl(elemento, opzione, painter, widget);
        return;
    }
    QStyleOptionMenuItem senza = *voce;
    // The remainder keeps its leading tab, so the base style still takes it for a shortcut and not
    // for a label. The base call also paints background, icon and check mark, so it must come
    // before the label.
    senza.text = tab >= 0 ? voce->text.mid(tab) : QString();
    QProxyStyle::drawControl(elemento, &senza, painter, widget);

    const int x = voce->rect.left() + inizioEtichetta(senza, widget);
    // The width stops short of the shortcut column: with a right edge of 199, x at 28 and 50
    // reserved, 121 pixels are left.
    const QRect zona(x, voce->rect.top(), voce->rect.right() - x - voce->reservedShortcutWidth,
                     voce->rect.height());
    const bool scelta = voce->state & State_Selected;
    const bool abilitata = voce->state & State_Enabled;
    painter->save();
    painter->setPen(voce->palette.color(abilitata ? QPalette::Active : QPalette::Disabled,
                                        scelta ? QPalette::HighlightedText : QPalette::Text));
    QFont carattere = voce->font;
    if (voce->menuItemType == QStyleOptionMenuItem::DefaultItem) carattere.setBold(true);
    Emoji::disegnaRiga(*painter, zona, Qt::AlignLeft | Qt::AlignVCenter, senzaMnemonici(etichetta),
                       carattere);
    painter->restore();
}

int StileEmoji::inizioEtichetta(const QStyleOptionMenuItem& voce, const QWidget* widget) const {
    // The key holds the properties that tell one kind of entry from another, and leaves out the
    // text because the start doesn't depend on it. A further property that moves the label would
    // have to be added here, or entries would share a wrong offset.
    const QString chiave = QStringLiteral("%1 %2 %3 %4 %5 %6")
                               .arg(voce.rect.width())
                               .arg(voce.rect.height())
                               .arg(voce.maxIconWidth)
                               .arg(int(voce.checkType))
                               .arg(int(voce.menuItemType))
                               .arg(voce.font.key());
    if (const auto trovato = inizi_.constFind(chiave); trovato != inizi_.cend()) return *trovato;

    const auto disegnata = [&](const QString& testo) {
        QImage immagine(voce.rect.size(), QImage::Format_ARGB32_Premultiplied);
        immagine.fill(Qt::transparent);
        QStyleOptionMenuItem o = voce;
        // Drawn at the origin, so a column in the image is directly an offset from the entry's
        // left edge.
        o.rect = QRect(QPoint(0, 0), voce.rect.size());
        o.state &= ~State_Selected;
        o.text = testo;
        o.palette.setColor(QPalette::Text, Qt::black);
        QPainter p(&immagine);
        QProxyStyle::drawControl(CE_MenuItem, &o, &p, widget);
        return immagine;
    };
    // Full blocks put ink at the left edge of their cell, so the first column that differs marks
    // the start of the label.
    const QImage con = disegnata(QStringLiteral("\u2588\u2588"));
    const QImage senza = disegnata(QString());
    // Zero also means "not found yet" and ends up as the result when the two images are equal. A
    // first difference in column 28 sets 28 and ends both loops.
    int inizio = 0;
    for (int x = 0; x < con.width() && inizio == 0; ++x)
        for (int y = 0; y < con.height(); ++y)
            if (con.pixel(x, y) != senza.pixel(x, y)) {
                inizio = x;
                break;
            }
    inizi_.insert(chiave, inizio);
    return inizio;
}

void DelegatoEmoji::paint(QPainter* painter, const QStyleOptionViewItem& opzione,
                          const QModelIndex& indice) const {
    QStyleOptionViewItem o = opzione;
    initStyleOption(&o, indice);
    const QString testo = o.text;
    if (Emoji::tratti(testo).isEmpty()) {
        // Gets the untouched option, since the base delegate fills in its own copy from the index.
        QStyledItemDelegate::paint(painter, opzione, indice);
        return;
    }
    // The entry without its text, then the text over it.
    o.text.clear();
    const QWidget* widget = o.widget;
    QStyle* stile = widget ? widget->style() : QApplication::style();
    stile->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
    // The text goes back in before the style is asked for the text area, because the layout
    // depends on it.
    o.text = testo;
    const QRect zona = stile->subElementRect(QStyle::SE_ItemViewItemText, &o, widget);
    const bool scelta = o.state & QStyle::State_Selected;
    // Disabled wins over active, so a disabled entry in the active window still gets the disabled
    // colours.
    const QPalette::ColorGroup gruppo = !(o.state & QStyle::State_Enabled) ? QPalette::Disabled
                                        : (o.state & QStyle::State_Active) ? QPalette::Active
                                                                           : QPalette::Inactive;
    painter->save();
    painter->setPen(o.palette.color(gruppo, scelta ? QPalette::HighlightedText : QPalette::Text));
    // The style's own margin inside the text area.
    const int margine = stile->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The margin comes off both sides: a margin of 3 leaves 94 pixels of a 100 pixel area.
    Emoji::disegnaRiga(*painter, QRectF(zona.adjusted(margine, 0, -margine, 0)),
                       int(o.displayAlignment), testo, o.font);
    painter->restore();
}

}  // namespace ciarlino
