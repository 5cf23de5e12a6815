#!/usr/bin/env bash
# Soak of the notification source on the session bus: builds the soak program
# without sanitizers (so the memory figures are the program's own) and runs it
# on a private headless desktop with dunst (or the daemon given).
#   scripts/soak-notifiche.sh [dunst|xfce4-notifyd] [NOTIFICHE] [SECONDI]
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
demone="${1:-dunst}"
costruzione="${CIARLINO_BUILD_MISURE:-$radice/build/misure}"
cmake -S "$radice" -B "$costruzione" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$costruzione" --target soak_notifiche_bus >/dev/null
exec "$radice/scripts/desktop-headless.sh" esegui --demone "$demone" -- \
  "$costruzione/bin/soak_notifiche_bus" "${2:-2000}" "${3:-10}"
