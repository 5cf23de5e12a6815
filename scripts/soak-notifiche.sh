#!/usr/bin/env bash
# Soak of the notification source on the session bus: builds the soak program
# without sanitizers (so the memory figures are the program's own) and runs it
# on a private headless desktop with dunst (or the daemon given), in rounds.
#   scripts/soak-notifiche.sh [dunst|xfce4-notifyd] [NOTIFICHE] [SECONDI] [GIRI]
# With "programma" first, the real ciarlino instead (bench/programma/soak-programma.sh):
#   scripts/soak-notifiche.sh programma [dunst|xfce4-notifyd] [NOTIFICHE] [AL_SECONDO]
# (10,000 at 50 a second by default, some with hostile texts).
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = programma ]; then
  shift
  costruzione="${CIARLINO_BUILD_MISURE:-$radice/build/misure}"
  cmake -S "$radice" -B "$costruzione" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$costruzione" -j3 --target ciarlino attesa_mappa inonda >/dev/null
  exec "$radice/scripts/desktop-headless.sh" esegui --demone "${1:-dunst}" -- \
    "$radice/bench/programma/soak-programma.sh" "$costruzione/bin/ciarlino" \
    "$costruzione/bin/attesa_mappa" "$costruzione/bin/inonda" "${2:-10000}" "${3:-50}"
fi
demone="${1:-dunst}"
costruzione="${CIARLINO_BUILD_MISURE:-$radice/build/misure}"
cmake -S "$radice" -B "$costruzione" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$costruzione" --target soak_notifiche_bus >/dev/null
# Without the per-thread cache of freed blocks, which glibc counts as in use, the
# heap figure is what the program holds.
export GLIBC_TUNABLES=glibc.malloc.tcache_count=0
exec "$radice/scripts/desktop-headless.sh" esegui --demone "$demone" -- \
  "$costruzione/bin/soak_notifiche_bus" "${2:-2000}" "${3:-10}" "${4:-2}"
