#pragma once

#include <chrono>
#include <functional>

namespace ciarlino {

// A wall clock: seconds (with sub-second precision) since a fixed epoch.
// Everything that measures time takes one of these, so tests and tools can
// run minutes of behaviour in microseconds.
using Orologio = std::function<double()>;

// The system's wall clock, in seconds since the Unix epoch.
inline double adessoDiSistema() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

inline Orologio orologioDiSistema() { return &adessoDiSistema; }

}  // namespace ciarlino
