#pragma once

#include <QString>
#include <QTextBoundaryFinder>

namespace ciarlino {

// The number of characters a reader sees in `testo` (extended grapheme clusters):
// a letter with its combining marks, a flag or an emoji joined with zero-width
// joiners counts once.
inline qsizetype caratteriPercepiti(const QString& testo) {
    if (testo.isEmpty()) return 0;
    QTextBoundaryFinder confini(QTextBoundaryFinder::Grapheme, testo);
    qsizetype n = 0;
    while (confini.toNextBoundary() > 0) ++n;
    return n;
}

}  // namespace ciarlino
