#pragma once

#include <QString>
#include <functional>

namespace ciarlino {

// Where a component writes its diagnostic lines (one message per call, without
// time stamp). The application hands in the diagnostic log; tools and tests
// hand in their own collector.
using Scrittore = std::function<void(const QString&)>;

// How a diagnostic line writes a yes or no.
inline QString testoBooleano(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace ciarlino
