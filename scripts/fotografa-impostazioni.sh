#!/usr/bin/env bash
# Takes the picture of the settings window shown in the README, on the headless
# desktop (window manager and compositor):
#   scripts/fotografa-impostazioni.sh [BUILD] [OUT.png]
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$radice/build}" && pwd)"
uscita="$(realpath -m "${2:-$radice/docs/impostazioni.png}")"
mkdir -p "$(dirname "$uscita")"
cmake --build "$build" -j3 --target mostra_impostazioni
"$radice/scripts/desktop-headless.sh" esegui -- env ASAN_OPTIONS=detect_leaks=0 \
  "$build/bin/mostra_impostazioni" --foto "$uscita"
echo "$uscita"
