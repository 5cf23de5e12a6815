#!/usr/bin/env bash
# The tray menu on a real xfce4-panel with its Status Tray plugin (run inside
# scripts/desktop-headless.sh esegui --demone xfce4-notifyd, whose xfconfd the panel
# reads its layout from): right click on the icon opens our menu, with its eleven
# labelled items and three separators as the screen shows them; left click opens
# it too; choosing the cat from its character submenu with the keyboard changes the
# icon the panel shows. The panel's menu library reports no error on our menu.
#   prova_vassoio_xfce.sh CIARLINO
# Exits with 77 (skipped) without xfce4-panel.
set -euo pipefail
# shellcheck source=../support/prove_desktop.sh
. "$(dirname "$0")/../support/prove_desktop.sh"
programma="$1"
command -v xfce4-panel >/dev/null || { echo "xfce4-panel manca"; exit 77; }
: "${CIARLINO_DESKTOP:?run inside desktop-headless.sh esegui}"
lavoro="$CIARLINO_DESKTOP/vassoio"
mkdir -p "$lavoro" "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads" \
  "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
log="$HOME/Downloads/Ciarlino-log.txt"
impostazioni="$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"
echo '{"logDiagnostico": true}' >"$impostazioni"
xsetroot -solid '#5b7fa6'

# One panel along the top edge holding only the Status Tray.
cat >"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<'XML'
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
      <property name="icon-size" type="uint" value="24"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
XML

pid_pannello=""
pid=""
ferma() {
  ferma_processo "$pid"
  pid=""
  ferma_processo "$pid_pannello"
  pid_pannello=""
}
trap ferma EXIT
trap "exit 1" INT TERM HUP

# The panel's own watcher is on the bus.
osservatore() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q 'boolean true'
}

NO_AT_BRIDGE=1 xfce4-panel --disable-wm-check >"$lavoro/pannello.out" 2>&1 &
pid_pannello=$!
aspetta 200 osservatore || fallisci "xfce4-panel non offre il suo StatusNotifierWatcher: $(cat "$lavoro/pannello.out")"

: >"$log"
"$programma" >"$lavoro/ciarlino.out" 2>&1 &
pid=$!
aspetta_riga "Ciarlino avviata"
registrata() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | grep -q StatusNotifierItem
}
aspetta 200 registrata || fallisci "l'icona non si registra presso il pannello"

# The icon: the panel's strip (y 0..31), where its pixels are coloured.
foto() { import -window root "$1"; }
colorati() { # FILE: "x y" of the coloured pixels' centre in the strip, nothing when none
  convert "$1" -crop 1280x32+0+0 +repage -depth 8 txt:- |
    awk -F'[(),: ]+' 'NR > 1 { x = $1; y = $2; r = $3 + 0; g = $4 + 0; b = $5 + 0;
        mx = r; if (g > mx) mx = g; if (b > mx) mx = b; mn = r; if (g < mn) mn = g; if (b < mn) mn = b;
        if (mx - mn > 80) { n++; sx += x; sy += y } }
      END { if (n > 20) printf "%d %d %d\n", sx / n, sy / n, n }'
}
icona_pronta() { foto "$lavoro/pannello.png"; [ -n "$(colorati "$lavoro/pannello.png")" ]; }
aspetta 200 icona_pronta || fallisci "nessuna icona colorata nel pannello"
read -r ix iy _ < <(colorati "$lavoro/pannello.png")
cp "$lavoro/pannello.png" "$lavoro/pannello-dino.png"

# The popup menu: a viewable window, other than the panel, whose top edge lies just below it.
geometria_menu() {
  local id
  for id in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
    local info
    info="$(xwininfo -id "$id" 2>/dev/null)" || continue
    echo "$info" | grep -q 'Map State: IsViewable' || continue
    local x y l h
    x="$(echo "$info" | awk '/Absolute upper-left X/ { print $4 }')"
    y="$(echo "$info" | awk '/Absolute upper-left Y/ { print $4 }')"
    l="$(echo "$info" | awk '/Width:/ { print $2 }')"
    h="$(echo "$info" | awk '/Height:/ { print $2 }')"
    [ "$y" -ge 24 ] && [ "$y" -le 60 ] && [ "$h" -gt 100 ] && [ "$l" -lt 600 ] || continue
    echo "$x $y $l $h"
    return 0
  done
  return 1
}

# Rows of the menu image: a band of rows holding text pixels (darker than the grey of a
# disabled label) is an item; a row drawn across the width in a light grey, with no text,
# is a separator.
righe_menu() { # FILE X Y L H -> "etichette separatori"
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -depth 8 txt:- |
    awk -F'[(),: ]+' -v l="$4" -v h="$5" 'NR > 1 { x = $1; y = $2; v = $3 + 0;
        if (x < 4 || x > l - 4) next; if (v < 200) testo[y]++; else if (v < 245) linea[y]++ }
      END { t = 0; s = 0; prima = "";
            for (y = 2; y < h - 2; y++) {
              tipo = testo[y] > 0 ? "t" : (linea[y] > 0.8 * l ? "s" : "");
              if (tipo != prima && tipo == "t") t++;
              if (tipo != prima && tipo == "s") s++;
              prima = tipo }
            printf "%d %d\n", t, s }'
}

# Waits until the menu on screen shows its eleven labelled items and three separators (it
# fades in: the counts reach them once it is drawn in full).
mostra_voci() { # NAME
  local g etichette separatori
  g="$(geometria_menu)" || return 1
  read -r mx my ml mh <<<"$g"
  foto "$lavoro/menu-$1.png"
  read -r etichette separatori < <(righe_menu "$lavoro/menu-$1.png" "$mx" "$my" "$ml" "$mh")
  echo "$etichette $separatori" >"$lavoro/conti-$1"
  [ "$etichette" -eq 11 ] && [ "$separatori" -eq 3 ]
}
controlla_menu() { # NAME
  aspetta 100 geometria_menu >/dev/null || fallisci "$1: nessun menu sullo schermo"
  if ! aspetta 50 mostra_voci "$1"; then
    fallisci "$1: il menu mostra (voci, separatori) $(cat "$lavoro/conti-$1") invece di 11 e 3"
  fi
  echo "$1: menu $(geometria_menu): 11 voci, 3 separatori"
}
menu_chiuso() { ! geometria_menu >/dev/null; }
chiudi_menu() {
  xdotool key Escape
  aspetta 50 menu_chiuso || fallisci "il menu non si chiude"
}

xdotool mousemove "$ix" "$iy"
xdotool click 3
controlla_menu destro
chiudi_menu
xdotool mousemove "$ix" "$iy"
xdotool click 1
controlla_menu sinistro

# The keyboard: past the disabled first line, to the character submenu, its second entry.
xdotool key Down Down Right Down Return
aspetta 100 grep -q '"personaggio": "gatto"' "$impostazioni" ||
  fallisci "il gatto scelto dal menu non arriva alle impostazioni: $(cat "$impostazioni")"
cambiata() {
  foto "$lavoro/pannello-gatto.png"
  ! compare -metric AE "$lavoro/pannello-dino.png" "$lavoro/pannello-gatto.png" null: 2>/dev/null
}
aspetta 100 cambiata || fallisci "l'icona del pannello non cambia col personaggio"

if grep -q "Error getting properties" "$lavoro/pannello.out"; then
  fallisci "il pannello non legge il menu: $(grep 'Error getting' "$lavoro/pannello.out" | head -3)"
fi
echo "vassoio xfce: ok"
