#!/usr/bin/env bash
# Sets up, builds and runs Ciarlino.
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
"$radice/scripts/installa-dipendenze.sh"
cmake -S "$radice" -B "$radice/build/rilascio" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCIARLINO_TEST=OFF
cmake --build "$radice/build/rilascio" --target ciarlino
exec "$radice/build/rilascio/bin/ciarlino" "$@"
