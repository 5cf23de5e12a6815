# Process helpers shared by the headless desktops (sourced, not run): waiting, start
# times, pid files, stopping a process by its pid without ever signalling a stranger, and
# the guard that stops a desktop with the process that asked for it.

# Waits (up to passi_attesa tenths of a second, 10 s by default) until the command succeeds.
aspetta() {
  local i
  for i in $(seq 1 "${passi_attesa:-100}"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Whether the process runs; a zombie waiting for its parent to reap it has ended.
in_vita() {
  local stato
  stato="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" || return 1
  [ -n "$stato" ] && [ "$stato" != Z ]
}

# The start time of process PID, in clock ticks since boot (field 22 of its stat); empty
# once it is gone. With the pid it names one process, even after the pid is reused.
avvio_pid() {
  sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20
}

# Records PID as the process NOME of the desktop in CARTELLA, with its start time, so that
# `ferma_pid` never signals another process that got the same pid later.
annota_pid() {
  local cartella="$1" nome="$2" pid="$3"
  mkdir -p "$cartella/avvio"
  avvio_pid "$pid" >"$cartella/avvio/$nome"
  echo "$pid" >"$cartella/pid/$nome"
}

# Stops the process of pid file FILE (TERM, then KILL after 5 s) and forgets it. A process
# that started at another time than the one recorded is left alone: ours has ended and its
# pid was reused.
ferma_pid() {
  local file="$1" pid i avvio registro
  [ -f "$file" ] || return 0
  pid="$(cat "$file")"
  registro="$(dirname "$(dirname "$file")")/avvio/$(basename "$file")"
  avvio="$(cat "$registro" 2>/dev/null)"
  rm -f "$file" "$registro"
  [ -n "$pid" ] || return 0
  stesso() { [ -z "$avvio" ] || [ "$(avvio_pid "$pid")" = "$avvio" ]; }
  stesso || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 1 100); do
    in_vita "$pid" || return 0
    sleep 0.05
  done
  if stesso; then kill -KILL "$pid" 2>/dev/null || true; fi
}

# Stops the desktop in CARTELLA (the including script's `ferma`) once process PID has
# ended, whatever ended it. `ferma` stops the guard first (forgetting its pid), so it then
# does nothing.
guardia() {
  local cartella="$1" pid="$2"
  (
    trap '' INT HUP
    exec </dev/null >/dev/null 2>&1
    tail --pid="$pid" -f /dev/null &
    annota_pid "$cartella" guardia $!
    wait $! || true
    [ -f "$cartella/pid/guardia" ] || exit 0
    rm -f "$cartella/pid/guardia"
    ferma "$cartella"
  ) &
  # The guard has written its pid before `avvia` returns.
  aspetta test -s "$cartella/pid/guardia"
}
