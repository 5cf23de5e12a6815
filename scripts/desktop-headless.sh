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
#   desktop-headless.sh ferma-compositore CARTELLA
#   desktop-headless.sh avvia-compositore CARTELLA
#       stops picom and returns once no one owns _NET_WM_CM_S0, or starts it
#       again and returns once it owns that selection.
#   desktop-headless.sh esegui [--demone dunst|xfce4-notifyd] [--cartella C] -- COMANDO...
#       starts a desktop, runs COMANDO inside it, stops the desktop and exits
#       with COMANDO's status; the desktop is stopped however the run ends.
#
# Each component is waited for until it is ready: X answers, the session bus
# answers, the notification daemon owns its name, the window manager has set
# its check window, the compositor owns _NET_WM_CM_S0. A desktop started with
# `avvia` stops by itself when the process that asked for it ends (the
# script's parent, or the pid in CIARLINO_DESKTOP_GUARDIA), so an interrupted
# test leaves nothing running.
set -euo pipefail

qui="$(cd "$(dirname "$0")" && pwd)"
modelli="$qui/desktop"
# shellcheck source=desktop/processi.sh
. "$modelli/processi.sh"

errore() { echo "desktop-headless: $*" >&2; }

# Starts a program in the background, its output in CARTELLA/log, its pid in CARTELLA/pid.
lancia() {
  local cartella="$1" nome="$2"
  shift 2
  "$@" >>"$cartella/log/$nome.log" 2>&1 </dev/null &
  annota_pid "$cartella" "$nome" $!
}

# The owner of an X selection, through a tiny xcb client compiled once per
# desktop (no command of the base system asks for a selection's owner).
proprietario_selezione() {
  local cartella="$1" nome="$2"
  if [ ! -x "$cartella/proprietario" ]; then
    cc -O1 -o "$cartella/proprietario" "$modelli/proprietario_selezione.c" -lxcb || return 2
  fi
  "$cartella/proprietario" "$nome"
}

# The window manager has set its check window on the root (EWMH).
wm_pronto() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The notification daemon owns its name.
demone_pronto() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
    grep -q 'boolean true'
}

avvia_compositore() {
  local cartella="$1"
  (
    # shellcheck disable=SC1091
    . "$cartella/ambiente"
    lancia "$cartella" picom picom --backend xrender --no-vsync --config /dev/null
    aspetta proprietario_selezione "$cartella" _NET_WM_CM_S0 ||
      { errore "picom non prende _NET_WM_CM_S0"; cat "$cartella/log/picom.log" >&2; exit 1; }
  )
}

ferma_compositore() {
  local cartella="$1"
  ferma_pid "$cartella/pid/picom"
  (
    # shellcheck disable=SC1091
    . "$cartella/ambiente"
    aspetta_no proprietario_selezione "$cartella" _NET_WM_CM_S0 ||
      { errore "_NET_WM_CM_S0 ha ancora un proprietario"; exit 1; }
  )
}

# Waits (up to ~10 s) until the command fails.
aspetta_no() {
  local i
  for i in $(seq 1 100); do
    if ! "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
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

  # The system bus names a socket that nobody serves: the host's logind (a locked host
  # session, for one) never reaches the programs on this desktop.
  cat >"$cartella/ambiente" <<EOF
export DISPLAY='$display'
export XAUTHORITY='$cartella/Xauthority'
export DBUS_SESSION_BUS_ADDRESS='unix:path=$cartella/bus'
export DBUS_SYSTEM_BUS_ADDRESS='unix:path=$cartella/bus-di-sistema'
export HOME='$cartella/casa'
export XDG_CONFIG_HOME='$cartella/casa/.config'
export XDG_DATA_HOME='$cartella/casa/.local/share'
export XDG_CACHE_HOME='$cartella/casa/.cache'
export XDG_RUNTIME_DIR='$cartella/run'
export CIARLINO_DESKTOP='$cartella'
export NO_AT_BRIDGE=1
export QT_QPA_PLATFORM=xcb
export CIARLINO_SCRIPT_DESKTOP='$qui/desktop-headless.sh'
unset WAYLAND_DISPLAY XDG_DOWNLOAD_DIR
EOF
  # shellcheck disable=SC1091
  (
    . "$cartella/ambiente"
    aspetta xdpyinfo || { errore "X non risponde"; exit 1; }

    sed -e "s|@CARTELLA@|$cartella|g" "$modelli/sessione.conf.in" >"$cartella/sessione.conf"
    servizio_demone "$cartella" "$demone"
    avvia_bus "$cartella" || exit 1

    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.StartServiceByName string:org.freedesktop.Notifications uint32:0 \
      >/dev/null 2>&1 || true
    aspetta demone_pronto || { errore "il demone $demone non prende il suo nome"; exit 1; }

    lancia "$cartella" openbox openbox --sm-disable
    aspetta wm_pronto || { errore "openbox non parte"; cat "$cartella/log/openbox.log" >&2; exit 1; }
  ) || { ferma "$cartella"; return 1; }
  avvia_compositore "$cartella" || { ferma "$cartella"; return 1; }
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
  annota_pid "$cartella" demone "$pid"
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
  ferma_pid "$cartella/pid/guardia"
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
  # Whatever ends the run (the command, a signal, a failed start), the desktop goes.
  local figlio=""
  trap '[ -n "$figlio" ] && kill -TERM "$figlio" 2>/dev/null; ferma "$cartella"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  avvia "$cartella" "$demone"
  local esito=0
  (
    # shellcheck disable=SC1091
    . "$cartella/ambiente"
    exec "$@"
  ) &
  figlio=$!
  wait "$figlio" || esito=$?
  figlio=""
  trap - EXIT INT TERM HUP
  ferma "$cartella"
  if [ "$propria" = 1 ] && [ "$esito" = 0 ]; then rm -rf "$cartella"; fi
  return "$esito"
}

comando="${1:-}"
shift || true
case "$comando" in
  avvia)
    avvia "$@"
    # Started for another process (a test): it goes when that process goes.
    guardia "$(cd "$1" && pwd)" "${CIARLINO_DESKTOP_GUARDIA:-$PPID}"
    ;;
  ferma-compositore) ferma_compositore "$@" ;;
  avvia-compositore) avvia_compositore "$@" ;;
  ferma) ferma "$@" ;;
  pid-demone) pid_demone "$@" ;;
  ferma-demone) ferma_demone "$@" ;;
  riavvia-bus) riavvia_bus "$@" ;;
  esegui) esegui "$@" ;;
  *)
    sed -n '2,37p' "$0" >&2
    exit 2
    ;;
esac
