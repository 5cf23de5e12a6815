#pragma once

#include <QString>

namespace ciarlino {

// The number of characters a reader sees in `testo`: a letter with its combining marks, a
// flag or an emoji joined with zero-width joiners counts once.
int caratteriVisibili(const QString& testo);

}  // namespace ciarlino
