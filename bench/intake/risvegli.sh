#!/usr/bin/env bash
# Wake-ups of the idle program: starts the real ciarlino on a private headless
# desktop with dunst and no tray, so that the settings window opens at start-up;
# waits for its start-up line and for that window on screen, then counts over
# SECONDI seconds (60 by default) the voluntary context switches of its main
# thread (/proc/PID/task/PID/status), i.e. how often that thread went to sleep
# and was woken, with no notification to play and the window open. Prints the
# total and the rate per second.
#   bench/intake/risvegli.sh [CIARLINO] [SECONDI]
set -euo pipefail
radice="$(cd "$(dirname "$0")/../.." && pwd)"
programma="${1:-$radice/build/bin/ciarlino}"
secondi="${2:-60}"

if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" || -z "${CIARLINO_RISVEGLI_DENTRO:-}" ]]; then
  export CIARLINO_RISVEGLI_DENTRO=1
  exec "$radice/scripts/desktop-headless.sh" esegui --demone dunst -- "$0" "$programma" "$secondi"
fi

mkdir -p "$HOME/.config/Ciarlino" "$HOME/Downloads"
echo '{"logDiagnostico": true}' > "$HOME/.config/Ciarlino/impostazioni.json"
log="$HOME/Downloads/Ciarlino-log.txt"
"$programma" >"$HOME/ciarlino.out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

for _ in $(seq 1 150); do
  grep -q "Ciarlino avviata" "$log" 2>/dev/null && break
  sleep 0.1
done
grep -q "Ciarlino avviata" "$log" || { echo "ciarlino non si e' avviata" >&2; exit 1; }
# Start-up work (the first poll, loading characters) is over once the count line is there.
for _ in $(seq 1 100); do
  grep -q "finestre=" "$log" && break
  sleep 0.1
done
# Without a tray the settings window is the user's way in: it is open meanwhile.
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name 'Ciarlino — Impostazioni' >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool search --onlyvisible --name 'Ciarlino — Impostazioni' >/dev/null 2>&1 ||
  { echo "la finestra delle impostazioni non si e' aperta" >&2; exit 1; }
sleep 2

cambi() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/task/$pid/status"; }
prima=$(cambi)
sleep "$secondi"
dopo=$(cambi)
totale=$((dopo - prima))
echo "risvegli del thread principale in ${secondi} s: ${totale} ($(awk -v t="$totale" -v s="$secondi" 'BEGIN {printf "%.2f", t / s}') al secondo)"
