/*
 * Counts grapheme clusters, one for each boundary after the start, so empty text gives 0.
 */
#include "presentation/caratteri.h"

#include <QTextBoundaryFinder>

namespace ciarlino {

int caratteriVisibili(const QString& testo) {
    QTextBoundaryFinder confini(QTextBoundaryFinder::Grapheme, testo);
    int n = 0;
    while (confini.toNextBoundary() > 0) ++n;
    return n;
}

}  // namespace ciarlino
