#!/usr/bin/env bash
# A headless desktop leaves nothing running when the run that asked for it is
# interrupted: killed outright while it holds a desktop from `avvia`, or stopped
# by a signal while `esegui` runs its command.
#   prova_interruzione.sh DESKTOP_SCRIPT [DESKTOP [OPZIONE_ESEGUI...]]
# DESKTOP is what `avvia` is given after the folder (dunst by default), the
# options go to `esegui` (desktop-wayland.sh: sway dunst --compositore sway).
set -euo pipefail
script="$1"
desktop="${2:-dunst}"
opzioni=("${@:3}")
lavoro="$(mktemp -d "${TMPDIR:-/tmp}/ciarlino-interruzione-XXXXXX")"
trap 'rm -rf "$lavoro"' EXIT

fallisci() { echo "FALLITO: $*" >&2; exit 1; }

vivo() { kill -0 "$1" 2>/dev/null && [ "$(sed "s/.*) //" "/proc/$1/stat" 2>/dev/null | cut -d" " -f1)" != Z ]; }

# Waits until none of the pids is alive.
tutti_fermi() {
  local i p vivi
  for i in $(seq 1 200); do
    vivi=""
    for p in "$@"; do vivo "$p" && vivi="$vivi $p"; done
    [ -z "$vivi" ] && return 0
    sleep 0.05
  done
  fallisci "ancora in vita:$vivi ($(for p in $vivi; do cat "/proc/$p/comm"; done | tr '\n' ' '))"
}

# The pids a desktop in CARTELLA runs, the notification daemon included.
pid_desktop() {
  if ! "$script" pid "$1" 2>/dev/null; then
    cat "$1"/pid/* 2>/dev/null
    "$script" pid-demone "$1"
  fi
}

# 1. A process that started a desktop is killed with SIGKILL: nothing of it stays.
cartella="$lavoro/avvia"
bash -c '"$1" avvia "$2" "$3" && echo pronto && exec sleep 300' _ "$script" "$cartella" "$desktop" \
  >"$lavoro/avvia.out" 2>&1 &
chi=$!
for i in $(seq 1 800); do grep -q pronto "$lavoro/avvia.out" && break; sleep 0.05; done
grep -q pronto "$lavoro/avvia.out" || fallisci "il desktop non parte: $(cat "$lavoro/avvia.out")"
mapfile -t pids < <(pid_desktop "$cartella")
[ "${#pids[@]}" -ge 5 ] || fallisci "troppo pochi processi: ${pids[*]}"
kill -KILL "$chi"
wait "$chi" 2>/dev/null || true
tutti_fermi "${pids[@]}"

# 2. `esegui` is stopped by SIGTERM while its command runs: the desktop goes too.
cartella="$lavoro/esegui"
"$script" esegui "${opzioni[@]}" --cartella "$cartella" -- bash -c 'echo pronto; exec sleep 300' \
  >"$lavoro/esegui.out" 2>&1 &
chi=$!
for i in $(seq 1 800); do grep -q pronto "$lavoro/esegui.out" && break; sleep 0.05; done
grep -q pronto "$lavoro/esegui.out" || fallisci "esegui non parte: $(cat "$lavoro/esegui.out")"
mapfile -t pids < <(pid_desktop "$cartella")
comando="$(pgrep -P "$chi" -x sleep || true)"
kill -TERM "$chi"
wait "$chi" 2>/dev/null || true
tutti_fermi "${pids[@]}" "$chi" $comando

# 3. A process of the desktop ended and its pid now names another process: stopping the
# desktop leaves that other process alone.
cartella="$lavoro/riuso"
bash -c '"$1" avvia "$2" "$3" && echo pronto && exec sleep 300' _ "$script" "$cartella" "$desktop" \
  >"$lavoro/riuso.out" 2>&1 &
chi=$!
for i in $(seq 1 800); do grep -q pronto "$lavoro/riuso.out" && break; sleep 0.05; done
grep -q pronto "$lavoro/riuso.out" || fallisci "il desktop non parte: $(cat "$lavoro/riuso.out")"
mapfile -t pids < <(pid_desktop "$cartella")
estraneo_pid=""
trap 'rm -rf "$lavoro"; [ -z "$estraneo_pid" ] || kill -KILL "$estraneo_pid" 2>/dev/null || true' EXIT
sleep 300 &
estraneo_pid=$!
# The window manager or the compositor: a process the desktop stops by its pid file.
for nome in openbox sway gnome-shell; do [ -f "$cartella/pid/$nome" ] && break; done
[ -f "$cartella/pid/$nome" ] || fallisci "nessun processo da sostituire in $cartella/pid"
suo_pid="$(cat "$cartella/pid/$nome")"
kill -KILL "$suo_pid"
tutti_fermi "$suo_pid"
# The pid file now names the stranger; the start time recorded is still the old process's.
echo "$estraneo_pid" >"$cartella/pid/$nome"
"$script" ferma "$cartella"
vivo "$estraneo_pid" || fallisci "ferma ha ucciso un processo che non era del desktop"
kill -KILL "$chi"
wait "$chi" 2>/dev/null || true
tutti_fermi "${pids[@]}"
kill -KILL "$estraneo_pid"
wait "$estraneo_pid" 2>/dev/null || true
estraneo_pid=""

echo "interruzione: 3 passed, 0 failed"
