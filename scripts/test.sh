#!/usr/bin/env bash
# Sets up, builds (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
"$radice/scripts/installa-dipendenze.sh"
# The character generator is built too, so that the suite checks it still writes the
# committed characters.
cmake -S "$radice" -B "$radice/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCIARLINO_SANITIZZATORI=ON \
  -DCIARLINO_GENERATORE=ON
cmake --build "$radice/build"
cd "$radice/build"
ctest --output-on-failure -j "$(nproc)" "$@"
