#pragma once

#include <QtGlobal>
#include <functional>

namespace ciarlino {

// A source of uniformly distributed 32-bit values.
using FonteCasuale = std::function<quint32()>;

// A value drawn uniformly from 0 to `limite` - 1 (`limite` > 0) out of `fonte`,
// without bias: values of the source beyond the last whole multiple of `limite`
// are rejected and drawn again.
quint32 estrazioneLimitata(quint32 limite, const FonteCasuale& fonte);

}  // namespace ciarlino
