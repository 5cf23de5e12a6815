#!/usr/bin/env bash
# The real program measured beside dunst on the headless desktop: builds it without
# sanitizers and runs bench/programma/misura-programma.sh (memory per body, CPU of a
# 2D scene, notify-send to the overlay mapped).
#   scripts/misura-programma.sh [dunst|xfce4-notifyd]
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
costruzione="${CIARLINO_BUILD_MISURE:-$radice/build/misure}"
cmake -S "$radice" -B "$costruzione" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$costruzione" -j3 --target ciarlino attesa_mappa >/dev/null
exec "$radice/scripts/desktop-headless.sh" esegui --demone "${1:-dunst}" -- \
  "$radice/bench/programma/misura-programma.sh" "$costruzione/bin/ciarlino" "$costruzione/bin/attesa_mappa"
