#!/usr/bin/env bash
# A private headless desktop for end-to-end tests: an Xvfb X server, a private
# session bus that can activate exactly one notification daemon (dunst or
# xfce4-notifyd), the picom compositor and the openbox window manager. Every
# process is started here and stopped by its pid; nothing needs privileges and
# everything also works as root.
#
#   desktop-headless.sh avvia CARTELLA [dunst|xfce4-notifyd]
#       starts the desktop; CARTELLA/ambiente then holds the variables to export
#       (DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_*).
#   desktop-headless.sh ferma CARTELLA
#       stops everything started in CARTELLA, the notification daemon included.
#   desktop-headless.sh pid-demone CARTELLA
#       prints the pid of the process owning org.freedesktop.Notifications (or nothing).
#   desktop-headless.sh ferma-demone CARTELLA
#       stops the notification daemon (the bus activates a new one when asked).
#   desktop-headless.sh riavvia-bus CARTELLA
#       stops the session bus (and the daemon with it) and starts a new one at
#       the same address, as when a session bus is restarted.
#   desktop-headless.sh esegui [--demone dunst|xfce4-notifyd] [--cartella C] -- COMANDO...
#       starts a desktop, runs COMANDO inside it, stops the desktop and exits
#       with COMANDO's status.
set -euo pipefail

qui="$(cd "$(dirname "$0")" && pwd)"
modelli="$qui/desktop"

errore() { echo "desktop-headless: $*" >&2; }

# Waits (up to ~10 s) until the command succeeds.
aspetta() {
  local i
  for i in $(seq 1 100); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Starts a program in the background, its output in CARTELLA/log, its pid in CARTELLA/pid.
lancia() {
  local cartella="$1" nome="$2"
  shift 2
  "$@" >>"$cartella/log/$nome.log" 2>&1 </dev/null &
  echo $! >"$cartella/pid/$nome"
}

# Whether the process runs; a zombie waiting for its parent to reap it has ended.
in_vita() {
  local stato
  stato="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" || return 1
  [ -n "$stato" ] && [ "$stato" != Z ]
}

ferma_pid() {
  local file="$1" pid i
  [ -f "$file" ] || return 0
  pid="$(cat "$file")"
  rm -f "$file"
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 1 100); do
    in_vita "$pid" || return 0
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
}

servizio_demone() {
  local cartella="$1" demone="$2"
  case "$demone" in
    dunst)
      cat >"$cartella/servizi/ciarlino-test.Notifications.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.Notifications
Exec=$(command -v dunst) -config $cartella/dunstrc
EOF
      cp "$modelli/dunstrc" "$cartella/dunstrc"
      ;;
    xfce4-notifyd)
      local eseguibile
      eseguibile="$(ls /usr/lib/*/xfce4/notifyd/xfce4-notifyd 2>/dev/null | head -n1)"
      [ -n "$eseguibile" ] || { errore "xfce4-notifyd non trovato"; return 1; }
      cat >"$cartella/servizi/ciarlino-test.Notifications.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.Notifications
Exec=$eseguibile
EOF
      # xfce4-notifyd reads its settings through xfconfd; without it, it uses defaults.
      local xfconfd
      xfconfd="$(ls /usr/lib/*/xfce4/xfconf/xfconfd 2>/dev/null | head -n1)"
      if [ -n "$xfconfd" ]; then
        cat >"$cartella/servizi/ciarlino-test.Xfconf.service" <<EOF
[D-BUS Service]
Name=org.xfce.Xfconf
Exec=$xfconfd
EOF
      fi
      ;;
    *)
      errore "demone sconosciuto: $demone"
      return 1
      ;;
  esac
}

avvia() {
  local cartella="$1" demone="${2:-dunst}"
  mkdir -p "$cartella"
  cartella="$(cd "$cartella" && pwd)"
  mkdir -p "$cartella/pid" "$cartella/log" "$cartella/servizi" "$cartella/casa/.config" \
    "$cartella/casa/Downloads" "$cartella/casa/.local/share" "$cartella/casa/.cache" "$cartella/run"
  chmod 700 "$cartella/run"

  # X server: the display number is picked by Xvfb itself; the cookie file the
  # server reads may name any display, clients get an entry for the real one.
  local biscotto display
  biscotto="$(mcookie)"
  : >"$cartella/Xauthority.server"
  : >"$cartella/Xauthority"
  xauth -q -f "$cartella/Xauthority.server" add :0 . "$biscotto"
  exec 7>"$cartella/display"
  lancia "$cartella" Xvfb Xvfb -displayfd 7 -auth "$cartella/Xauthority.server" -nolisten tcp \
    -screen 0 1280x800x24 +extension GLX +extension RANDR +extension Composite
  exec 7>&-
  aspetta test -s "$cartella/display" || { errore "Xvfb non parte"; cat "$cartella/log/Xvfb.log" >&2; return 1; }
  display=":$(tr -d '[:space:]' <"$cartella/display")"
  xauth -q -f "$cartella/Xauthority" add "$display" . "$biscotto"

  cat >"$cartella/ambiente" <<EOF
export DISPLAY='$display'
export XAUTHORITY='$cartella/Xauthority'
export DBUS_SESSION_BUS_ADDRESS='unix:path=$cartella/bus'
export HOME='$cartella/casa'
export XDG_CONFIG_HOME='$cartella/casa/.config'
export XDG_DATA_HOME='$cartella/casa/.local/share'
export XDG_CACHE_HOME='$cartella/casa/.cache'
export XDG_RUNTIME_DIR='$cartella/run'
export CIARLINO_DESKTOP='$cartella'
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY XDG_DOWNLOAD_DIR
EOF
  # shellcheck disable=SC1091
  (
    . "$cartella/ambiente"
    aspetta xdpyinfo || { errore "X non risponde"; exit 1; }

    sed -e "s|@CARTELLA@|$cartella|g" "$modelli/sessione.conf.in" >"$cartella/sessione.conf"
    servizio_demone "$cartella" "$demone"
    avvia_bus "$cartella" || exit 1

    lancia "$cartella" openbox openbox --sm-disable
    lancia "$cartella" picom picom --backend xrender --no-vsync --config /dev/null
  ) || { ferma "$cartella"; return 1; }
  echo "$demone" >"$cartella/demone"
}

# The session bus; activated services inherit its environment (DISPLAY above all).
avvia_bus() {
  local cartella="$1"
  rm -f "$cartella/bus"
  lancia "$cartella" dbus-daemon dbus-daemon --nofork --nopidfile --config-file="$cartella/sessione.conf"
  aspetta dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId ||
    { errore "il bus di sessione non parte"; return 1; }
}

ferma_demone() {
  local cartella="$1" pid
  pid="$(pid_demone "$cartella")"
  [ -n "$pid" ] || return 0
  echo "$pid" >"$cartella/pid/demone"
  ferma_pid "$cartella/pid/demone"
}

riavvia_bus() {
  local cartella="$1"
  ferma_demone "$cartella"
  ferma_pid "$cartella/pid/dbus-daemon"
  (
    # shellcheck disable=SC1091
    . "$cartella/ambiente"
    avvia_bus "$cartella"
  )
}

pid_demone() {
  local cartella="$1"
  [ -f "$cartella/ambiente" ] || return 0
  (
    # shellcheck disable=SC1091
    . "$cartella/ambiente"
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.Notifications 2>/dev/null |
      awk '{print $2}'
  ) || true
}

ferma() {
  local cartella="$1"
  [ -d "$cartella/pid" ] || return 0
  ferma_demone "$cartella"
  ferma_pid "$cartella/pid/picom"
  ferma_pid "$cartella/pid/openbox"
  ferma_pid "$cartella/pid/dbus-daemon"
  ferma_pid "$cartella/pid/Xvfb"
}

esegui() {
  local demone=dunst cartella="" propria=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --demone) demone="$2"; shift 2 ;;
      --cartella) cartella="$2"; shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  [ $# -gt 0 ] || { errore "manca il comando"; return 2; }
  if [ -z "$cartella" ]; then
    cartella="$(mktemp -d "${TMPDIR:-/tmp}/ciarlino-desktop-XXXXXX")"
    propria=1
  fi
  avvia "$cartella" "$demone"
  local esito=0
  (
    # shellcheck disable=SC1091
    . "$cartella/ambiente"
    "$@"
  ) || esito=$?
  ferma "$cartella"
  if [ "$propria" = 1 ] && [ "$esito" = 0 ]; then rm -rf "$cartella"; fi
  return "$esito"
}

comando="${1:-}"
shift || true
case "$comando" in
  avvia) avvia "$@" ;;
  ferma) ferma "$@" ;;
  pid-demone) pid_demone "$@" ;;
  ferma-demone) ferma_demone "$@" ;;
  riavvia-bus) riavvia_bus "$@" ;;
  esegui) esegui "$@" ;;
  *)
    sed -n '2,24p' "$0" >&2
    exit 2
    ;;
esac
