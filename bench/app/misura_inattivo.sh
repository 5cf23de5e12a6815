#!/usr/bin/env bash
# Measures the real ciarlino at rest on the headless desktop beside dunst:
# resident memory, and CPU time over a quiet minute compared with dunst's.
# Run inside the desktop:
#   scripts/desktop-headless.sh esegui -- bench/app/misura_inattivo.sh build/bin/ciarlino [SECONDI]
set -euo pipefail
programma="$1"
durata="${2:-60}"
: "${CIARLINO_DESKTOP:?run inside desktop-headless.sh esegui}"
mkdir -p "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
log="$HOME/Downloads/Ciarlino-log.txt"
echo '{"logDiagnostico": true}' >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"

# The daemon runs first, as on a desktop.
dunstctl is-paused >/dev/null
demone="$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.Notifications | awk '{print $2}')"

"$programma" >"$CIARLINO_DESKTOP/misura.out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "Ciarlino avviata" "$log" 2>/dev/null && break
  sleep 0.1
done
grep -q "Ciarlino avviata" "$log" || { echo "ciarlino non parte" >&2; exit 1; }
# One scene played and gone, so the figures are those of a program that has worked.
notify-send -a Messaggi Tizio "Ciao"
for _ in $(seq 1 300); do
  [ -z "$(xdotool search --onlyvisible --classname ciarlino 2>/dev/null)" ] &&
    grep -q "animazione: " "$log" && break
  sleep 0.1
done

# utime + stime in clock ticks.
tempo() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
c0="$(tempo "$pid")"
d0="$(tempo "$demone")"
sleep "$durata"
c1="$(tempo "$pid")"
d1="$(tempo "$demone")"
hz="$(getconf CLK_TCK)"
echo "memoria residente a riposo: ciarlino $(rss "$pid") kB, dunst $(rss "$demone") kB"
echo "CPU in $durata s a riposo: ciarlino $(((c1 - c0) * 1000 / hz)) ms, dunst $(((d1 - d0) * 1000 / hz)) ms"
