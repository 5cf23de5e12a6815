#!/usr/bin/env bash
# A private headless Wayland desktop for end-to-end tests, beside the X11 one of
# desktop-headless.sh: a Wayland compositor with XWayland, two outputs of 1280x800
# side by side, and a private session bus that can activate exactly one
# notification server. Every process is started here and stopped by its pid;
# nothing needs privileges, and everything also works as root.
#
#   sway   sway on wlroots' headless backend with the pixman renderer (no GPU),
#          swaybar at the bottom with its tray (a real StatusNotifierItem host),
#          mako as the notification server (its mode "do-not-disturb" shows nothing).
#          As root, sway runs in a user namespace of its own, where it is user 1000:
#          it refuses to run as root.
#   gnome  GNOME Shell (mutter's compositor) headless, with its own notification
#          server and a private system bus without services, as on a machine
#          whose system services are not reachable; the shell runs in a mount
#          namespace of its own where /run/systemd is empty, so it does not
#          look for a login manager that does not answer.
#
#   desktop-wayland.sh avvia CARTELLA sway|gnome
#       starts the desktop; CARTELLA/ambiente then holds the variables to export
#       (WAYLAND_DISPLAY, DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_*, SWAYSOCK).
#   desktop-wayland.sh ferma CARTELLA
#       stops everything started in CARTELLA.
#   desktop-wayland.sh pid CARTELLA
#       prints the pid of every process of the desktop, those the compositor and
#       the bus started included.
#   desktop-wayland.sh esegui [--compositore sway|gnome] [--cartella C] -- COMANDO...
#       starts a desktop, runs COMANDO inside it, stops the desktop and exits
#       with COMANDO's status; the desktop is stopped however the run ends.
#       Exits with 77 when the compositor is not installed.
#
# Each component is waited for until it is ready: the bus answers, the
# compositor has its Wayland socket, XWayland answers, the tray host (sway) or
# the shell (gnome) owns its bus name, the notification server owns its name. A
# desktop started with `avvia` stops by itself when the process that asked for
# it ends (the script's parent, or the pid in CIARLINO_DESKTOP_GUARDIA).
set -euo pipefail

qui="$(cd "$(dirname "$0")" && pwd)"
modelli="$qui/desktop"
# shellcheck source=desktop/processi.sh
. "$modelli/processi.sh"
# The compositors take longer to come up than an X server.
passi_attesa=200

errore() { echo "desktop-wayland: $*" >&2; }

# Starts a program in the background, its output in CARTELLA/log, its pid in
# CARTELLA/pid. It and every process it starts carry CIARLINO_COMPONENTE in their
# environment, which is how the helpers that the compositors and the bus start
# on their own (XWayland, swaybar, the notification server) are found again.
lancia() {
  local cartella="$1" nome="$2"
  shift 2
  CIARLINO_COMPONENTE="$cartella" "$@" >>"$cartella/log/$nome.log" 2>&1 </dev/null &
  annota_pid "$cartella" "$nome" $!
}

# The pids of the processes still running that carry this desktop's mark.
componenti() {
  local cartella="$1" file pid
  for file in /proc/[0-9]*/environ; do
    pid="${file#/proc/}"
    pid="${pid%/environ}"
    [ "$pid" != "$$" ] && [ "$pid" != "$BASHPID" ] || continue
    grep -qzx -- "CIARLINO_COMPONENTE=$cartella" "$file" 2>/dev/null && echo "$pid"
  done
  return 0
}

nome_presente() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# The compositor's Wayland socket in the private runtime folder.
socket_wayland() {
  local s
  for s in "$1"/run/wayland-*; do
    case "$s" in *.lock) continue ;; esac
    [ -S "$s" ] && { basename "$s"; return 0; }
  done
  return 1
}

servizio() {
  local cartella="$1" nome="$2"
  shift 2
  cat >"$cartella/servizi/ciarlino-test.$nome.service" <<EOF
[D-BUS Service]
Name=$nome
Exec=$*
EOF
}

avvia_bus() {
  local cartella="$1"
  sed -e "s|@CARTELLA@|$cartella|g" "$modelli/sessione.conf.in" >"$cartella/sessione.conf"
  lancia "$cartella" dbus-daemon dbus-daemon --nofork --nopidfile --config-file="$cartella/sessione.conf"
  aspetta dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId ||
    { errore "il bus di sessione non parte"; return 1; }
}

# The variables that the desktop's programs find in the activated services too.
aggiorna_attivazione() {
  dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_CURRENT_DESKTOP \
    XDG_SESSION_TYPE >/dev/null 2>&1 || true
}

avvia_sway() {
  local cartella="$1"
  local lancio=(sway -c "$cartella/sway.conf")
  command -v sway >/dev/null && command -v mako >/dev/null && command -v Xwayland >/dev/null ||
    { errore "sway, mako o Xwayland non installati"; return 77; }
  # sway refuses to run as root; in a user namespace of its own it is user 1000.
  [ "$(id -u)" -ne 0 ] || lancio=(unshare --map-user=1000 --map-group=1000 "${lancio[@]}")
  sed -e "s|@CARTELLA@|$cartella|g" "$modelli/sway.conf.in" >"$cartella/sway.conf"
  sed -e "s|@CARTELLA@|$cartella|g" "$modelli/mako.conf" >"$cartella/mako.conf"
  servizio "$cartella" org.freedesktop.Notifications "$(command -v mako) -c $cartella/mako.conf"
  lancia "$cartella" sway env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_HEADLESS_OUTPUTS=2 "${lancio[@]}"
  aspetta socket_wayland "$cartella" || { errore "sway non parte"; tail -20 "$cartella/log/sway.log" >&2; return 1; }
  aspetta test -s "$cartella/xdisplay" || { errore "sway non avvia XWayland"; return 1; }
  local swaysock
  swaysock="$(ls "$cartella"/run/sway-ipc.*.sock 2>/dev/null | head -n1)"
  cat >>"$cartella/ambiente" <<EOF
export WAYLAND_DISPLAY='$(socket_wayland "$cartella")'
export DISPLAY='$(tr -d '[:space:]' <"$cartella/xdisplay")'
export SWAYSOCK='$swaysock'
export XDG_CURRENT_DESKTOP=sway
EOF
  (
    # shellcheck disable=SC1091
    . "$cartella/ambiente"
    aspetta xdpyinfo || { errore "XWayland non risponde"; exit 1; }
    aspetta nome_presente org.kde.StatusNotifierWatcher || { errore "swaybar non prende il vassoio"; exit 1; }
    aspetta swaymsg -t get_outputs || { errore "sway non risponde"; exit 1; }
  ) || return 1
}

avvia_gnome() {
  local cartella="$1"
  command -v gnome-shell >/dev/null && command -v gjs >/dev/null && command -v Xwayland >/dev/null ||
    { errore "gnome-shell, gjs o Xwayland non installati"; return 77; }
  # A system bus of its own, with no services on it.
  mkdir -p "$cartella/servizi-sistema"
  sed -e "s|@CARTELLA@/bus|$cartella/bus-sistema|; s|@CARTELLA@/servizi|$cartella/servizi-sistema|" \
    -e "s|<type>session</type>|<type>system</type>|" "$modelli/sessione.conf.in" >"$cartella/sistema.conf"
  lancia "$cartella" dbus-sistema dbus-daemon --nofork --nopidfile --config-file="$cartella/sistema.conf"
  echo "export DBUS_SYSTEM_BUS_ADDRESS='unix:path=$cartella/bus-sistema'" >>"$cartella/ambiente"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$cartella/bus-sistema"
  aspetta dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId ||
    { errore "il bus di sistema non parte"; return 1; }
  # GNOME Shell's own notification server (it forwards to the shell), and dconf
  # for the settings the shell and the tests read.
  local notifiche=(/usr/bin/gjs /usr/share/gnome-shell/org.gnome.Shell.Notifications)
  servizio "$cartella" org.freedesktop.Notifications "${notifiche[*]}"
  servizio "$cartella" org.gnome.Shell.Notifications "${notifiche[*]}"
  servizio "$cartella" ca.desrt.dconf /usr/libexec/dconf-service
  local spazio=(unshare -m)
  [ "$(id -u)" -eq 0 ] || spazio=(unshare -U -r -m)
  # shellcheck disable=SC2016
  lancia "$cartella" gnome-shell "${spazio[@]}" sh -c \
    'if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd || exit 1; fi; exec "$@"' sh \
    gnome-shell --headless --wayland --wayland-display=wayland-ciarlino \
    --virtual-monitor 1280x800 --virtual-monitor 1280x800
  aspetta grep -q 'Using public X11 display' "$cartella/log/gnome-shell.log" ||
    { errore "gnome-shell non parte"; tail -30 "$cartella/log/gnome-shell.log" >&2; return 1; }
  local display auth
  display="$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$cartella/log/gnome-shell.log" | head -n1)"
  auth="$(ls "$cartella"/run/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)"
  cat >>"$cartella/ambiente" <<EOF
export WAYLAND_DISPLAY=wayland-ciarlino
export DISPLAY='$display'
export XAUTHORITY='$auth'
export XDG_CURRENT_DESKTOP=GNOME
EOF
  (
    # shellcheck disable=SC1091
    . "$cartella/ambiente"
    aspetta nome_presente org.gnome.Shell.Screenshot ||
      { errore "GNOME Shell non si avvia"; tail -30 "$cartella/log/gnome-shell.log" >&2; exit 1; }
    aspetta xdpyinfo || { errore "XWayland non risponde"; exit 1; }
    # The pointer of the tests' hand passes through the top-left corner.
    gsettings set org.gnome.desktop.interface enable-hot-corners false
  ) || return 1
}

avvia() {
  local cartella="$1" compositore="${2:-sway}"
  mkdir -p "$cartella"
  cartella="$(cd "$cartella" && pwd)"
  mkdir -p "$cartella/pid" "$cartella/log" "$cartella/servizi" "$cartella/casa/.config" \
    "$cartella/casa/Downloads" "$cartella/casa/.local/share" "$cartella/casa/.cache" "$cartella/run"
  chmod 700 "$cartella/run"
  cat >"$cartella/ambiente" <<EOF
export DBUS_SESSION_BUS_ADDRESS='unix:path=$cartella/bus'
export HOME='$cartella/casa'
export XDG_CONFIG_HOME='$cartella/casa/.config'
export XDG_DATA_HOME='$cartella/casa/.local/share'
export XDG_CACHE_HOME='$cartella/casa/.cache'
export XDG_RUNTIME_DIR='$cartella/run'
export XDG_SESSION_TYPE=wayland
export CIARLINO_DESKTOP='$cartella'
export CIARLINO_COMPOSITORE='$compositore'
export NO_AT_BRIDGE=1
unset QT_QPA_PLATFORM XDG_DOWNLOAD_DIR DISPLAY WAYLAND_DISPLAY XAUTHORITY SWAYSOCK
EOF
  echo "$compositore" >"$cartella/compositore"
  local esito=0
  (
    # shellcheck disable=SC1091
    . "$cartella/ambiente"
    # sway starts XWayland with -core: a crash leaves its core here, not in the caller's folder.
    cd "$cartella"
    avvia_bus "$cartella" || exit 1
    case "$compositore" in
      sway) avvia_sway "$cartella" ;;
      gnome) avvia_gnome "$cartella" ;;
      *) errore "compositore sconosciuto: $compositore"; exit 2 ;;
    esac
  ) || esito=$?
  if [ "$esito" = 0 ]; then
    (
      # shellcheck disable=SC1091
      . "$cartella/ambiente"
      aggiorna_attivazione
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.StartServiceByName string:org.freedesktop.Notifications uint32:0 \
        >/dev/null 2>&1 || true
      aspetta nome_presente org.freedesktop.Notifications ||
        { errore "il server delle notifiche non prende il suo nome"; exit 1; }
    ) || esito=1
  fi
  if [ "$esito" != 0 ]; then
    ferma "$cartella"
    return "$esito"
  fi
}

ferma() {
  local cartella="$1"
  [ -d "$cartella/pid" ] || return 0
  ferma_pid "$cartella/pid/guardia"
  # The compositor first, which takes XWayland and its bar with it; then whatever
  # is left of its helpers and of the bus's services; the buses last.
  ferma_pid "$cartella/pid/sway"
  ferma_pid "$cartella/pid/gnome-shell"
  local bus sistema pid
  bus="$(cat "$cartella/pid/dbus-daemon" 2>/dev/null || true)"
  sistema="$(cat "$cartella/pid/dbus-sistema" 2>/dev/null || true)"
  for pid in $(componenti "$cartella"); do
    [ "$pid" = "$bus" ] || [ "$pid" = "$sistema" ] && continue
    annota_pid "$cartella" "componente-$pid" "$pid"
    ferma_pid "$cartella/pid/componente-$pid"
  done
  ferma_pid "$cartella/pid/dbus-daemon"
  ferma_pid "$cartella/pid/dbus-sistema"
}

esegui() {
  local compositore=sway cartella="" propria=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --compositore) compositore="$2"; shift 2 ;;
      --cartella) cartella="$2"; shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  [ $# -gt 0 ] || { errore "manca il comando"; return 2; }
  if [ -z "$cartella" ]; then
    cartella="$(mktemp -d "${TMPDIR:-/tmp}/ciarlino-wayland-XXXXXX")"
    propria=1
  fi
  local figlio=""
  trap '[ -n "$figlio" ] && kill -TERM "$figlio" 2>/dev/null; ferma "$cartella"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  local esito=0
  avvia "$cartella" "$compositore" || esito=$?
  if [ "$esito" != 0 ]; then
    trap - EXIT INT TERM HUP
    [ "$propria" = 1 ] && [ "$esito" = 77 ] && rm -rf "$cartella"
    return "$esito"
  fi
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
    guardia "$(cd "$1" && pwd)" "${CIARLINO_DESKTOP_GUARDIA:-$PPID}"
    ;;
  ferma) ferma "$@" ;;
  pid)
    cartella="$(cd "$1" && pwd)"
    { cat "$cartella"/pid/* 2>/dev/null; componenti "$cartella"; } | sort -u
    ;;
  esegui) esegui "$@" ;;
  *)
    sed -n '2,35p' "$0" >&2
    exit 2
    ;;
esac
