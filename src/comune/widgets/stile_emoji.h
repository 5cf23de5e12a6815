#pragma once

#include <QProxyStyle>
#include <QStyledItemDelegate>

namespace ciarlino {

// The application's style, with the emoji of every line of text it draws
// (labels, buttons, check boxes, section titles, the entry a picker shows) in
// the colour-emoji font. Made over the style the application would use anyway.
class StileEmoji final : public QProxyStyle {
    Q_OBJECT
public:
    StileEmoji();

    void drawItemText(QPainter* painter, const QRect& rettangolo, int allineamento,
                      const QPalette& tavolozza, bool abilitato, const QString& testo,
                      QPalette::ColorRole ruolo = QPalette::NoRole) const override;
};

// Draws the entries of a list, such as a picker's open list, with their emoji in
// colour.
class DelegatoEmoji final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& opzione,
               const QModelIndex& indice) const override;
};

}  // namespace ciarlino
