/*
 * Builds a fixed dark palette for the settings window's test program, which sets it on the
 * application so the window can be seen in dark colours whatever the desktop's theme.
 */
#pragma once

#include <QColor>
#include <QPalette>

namespace ciarlino::test {

// A dark desktop's colours, as a dark theme hands them to Qt.
inline QPalette tavolozzaScura() {
    QPalette t;
    const QColor fondo(0x2d, 0x2d, 0x2d), campo(0x1e, 0x1e, 0x1e), testo(0xee, 0xee, 0xee);
    // Set without a colour group, a colour holds for active, inactive and disabled widgets alike.
    t.setColor(QPalette::Window, fondo);
    t.setColor(QPalette::WindowText, testo);
    t.setColor(QPalette::Base, campo);
    t.setColor(QPalette::AlternateBase, fondo);
    t.setColor(QPalette::Text, testo);
    t.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    t.setColor(QPalette::ButtonText, testo);
    t.setColor(QPalette::Highlight, QColor(0x1b, 0x4f, 0x8a));
    t.setColor(QPalette::HighlightedText, Qt::white);
    t.setColor(QPalette::ToolTipBase, campo);
    t.setColor(QPalette::ToolTipText, testo);
    return t;
}

}  // namespace ciarlino::test
