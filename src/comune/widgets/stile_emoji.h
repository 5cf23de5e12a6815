#pragma once

#include <QHash>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QStyledItemDelegate>

namespace ciarlino {

// The application's style, with the emoji of every line of text it draws
// (labels, buttons, check boxes, section titles, the entry a picker shows, menu
// entries, such as the tray menu where Qt draws it itself) in
// the colour-emoji font. Made over the style the application would use anyway.
class StileEmoji final : public QProxyStyle {
    Q_OBJECT
public:
    StileEmoji();

    void drawItemText(QPainter* painter, const QRect& rettangolo, int allineamento,
                      const QPalette& tavolozza, bool abilitato, const QString& testo,
                      QPalette::ColorRole ruolo = QPalette::NoRole) const override;
    // Menu entries too: the base style draws the entry without its label, and the
    // label is drawn where the base style starts it.
    void drawControl(ControlElement elemento, const QStyleOption* opzione, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    // Where the base style starts the label of a menu entry like `voce`, from its
    // left edge: found once per kind of entry by drawing one with a label and one
    // without and looking where they differ.
    int inizioEtichetta(const QStyleOptionMenuItem& voce, const QWidget* widget) const;

    mutable QHash<QString, int> inizi_;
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
