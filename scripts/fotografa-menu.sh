#!/usr/bin/env bash
# Takes the picture of the tray menu for the README: on the headless desktop, a
# real Xfce panel with its notification area, the program's icon in it, and its
# menu opened with a click, as a user opens it.
#   scripts/fotografa-menu.sh [BUILD] [OUT.png]
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$radice/build}" && pwd)"
uscita="$(realpath -m "${2:-$radice/docs/menu.png}")"
mkdir -p "$(dirname "$uscita")"
cmake --build "$build" -j4 --target ciarlino >/dev/null

if [ "${CIARLINO_DENTRO_DESKTOP:-}" != 1 ]; then
  exec "$radice/scripts/desktop-headless.sh" esegui -- env CIARLINO_DENTRO_DESKTOP=1 \
    "$0" "$build" "$uscita"
fi

# Inside the desktop: everything started here is stopped by its pid on the way out.
pids=()
pulisci() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap pulisci EXIT
aspetta() {
  local i
  for i in $(seq 1 150); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "fotografa-menu: non arriva: $*" >&2
  return 1
}

# A panel along the top edge: a spacer, then the notification area.
configurazione="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$configurazione"
cat >"$configurazione/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="icon-size" type="uint" value="22"/>
    </property>
  </property>
</channel>
XML
/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd >/dev/null 2>&1 &
pids+=($!)
aspetta dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetNameOwner string:org.xfce.Xfconf
xfce4-panel --disable-wm-check >/dev/null 2>&1 &
pids+=($!)
aspetta dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetNameOwner string:org.kde.StatusNotifierWatcher

ASAN_OPTIONS=detect_leaks=0 "$build/bin/ciarlino" >/dev/null 2>&1 &
pids+=($!)
# The icon is in the panel once the watcher lists it.
aspetta bash -c "dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
  /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
  string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems | grep -q StatusNotifierItem"
sleep 1  # the panel draws the icon it has just been told of

# The icon sits at the right end of the panel: open its menu with the right button, as a
# user does, and wait until the panel shows a window more (the menu).
larghezza="$(xdotool getdisplaygeometry | cut -d' ' -f1)"
finestre() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
prima="$(finestre)"
xdotool mousemove $((larghezza - 12)) 16
sleep 0.3
xdotool click 3
aspetta bash -c "[ \"\$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)\" -gt $prima ]"
# And its character list: the pointer on "Personaggio", the fourth line.
ora="$(finestre)"
xdotool mousemove $((larghezza - 230)) 105
aspetta bash -c "[ \"\$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)\" -gt $ora ]"
sleep 0.5  # the menus' first frames
import -window root -crop "520x350+$((larghezza - 520))+0" +repage "$uscita"
echo "$uscita"
