#!/usr/bin/env bash
# End-to-end check of a Wayland session (run inside scripts/desktop-wayland.sh
# esegui, sway or gnome): the real program, through XWayland, over a native
# Wayland window that the user works in. A user's hand (mano_sway or mano_gnome)
# moves the pointer, clicks and types; screenshots come from grim (sway) or GNOME
# Shell's own screenshot interface. Checked: a real notification plays its scene
# above the native window; a click beside the scene reaches the window beneath,
# and so do keys (neither compositor lets clicks through an X window's input
# shape: on the scene itself they stop); the native window keeps the
# keyboard focus all along; the desktop's banner is closed; do-not-disturb of the
# desktop's notification server keeps the scene quiet; the scene plays on the
# output the user works on (sway: its focused output; GNOME tells X11 clients
# nothing of its native windows: the first output); in swaybar, the tray icon's
# menu opens and its items work.
#   prova_wayland.sh CIARLINO FINESTRA_NATIVA MANO
set -euo pipefail
# shellcheck source=../support/prove_desktop.sh
. "$(dirname "$0")/../support/prove_desktop.sh"
programma="$1"
finestra="$2"
mano="$3"
: "${CIARLINO_DESKTOP:?run inside desktop-wayland.sh esegui}"
compositore="$CIARLINO_COMPOSITORE"
lavoro="$CIARLINO_DESKTOP/wayland"
mkdir -p "$lavoro" "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
log="$HOME/Downloads/Ciarlino-log.txt"
echo '{"logDiagnostico": true}' >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"
nativa="$lavoro/nativa.out"
passati=0

pid_programma=""
pid_nativa=""
pid_mano=""
ferma_tutto() {
  local p
  for p in "$pid_programma" "$pid_nativa" "$pid_mano"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
  for p in "$pid_programma" "$pid_nativa" "$pid_mano"; do
    [ -n "$p" ] && wait "$p" 2>/dev/null || true
  done
}
trap ferma_tutto EXIT

passato() {
  passati=$((passati + 1))
  echo "ok: $*"
}

# The hand, a coprocess: each line it is sent it answers once done.
coproc MANO { if [ "$compositore" = sway ]; then exec "$mano" 2560 800; else exec "$mano"; fi; }
pid_mano=$MANO_PID
mano() {
  local risposta
  echo "$*" >&"${MANO[1]}"
  read -r -t 20 risposta <&"${MANO[0]}" || fallisci "la mano non risponde a: $*"
  [ "$risposta" = fatto ] || fallisci "la mano: $risposta ($*)"
}
read -r -t 20 pronta <&"${MANO[0]}" || fallisci "la mano non parte"
[ "$pronta" = pronta ] || fallisci "la mano: $pronta"

# A screenshot of output N (1 or 2, each 1280x800, side by side) into FILE.
foto() {
  local file="$1" uscita="${2:-1}"
  if [ "$compositore" = sway ]; then
    grim -o "HEADLESS-$uscita" "$file"
  else
    mano foto "$file.tutto.png"
    convert "$file.tutto.png" -crop "1280x800+$(((uscita - 1) * 1280))+0" +repage "$file"
  fi
}

# Waits (up to 10 s) for a line of the native window's report.
aspetta_nativa() {
  local riga="$1" i
  for i in $(seq 1 100); do
    grep -qxF -- "$riga" "$nativa" 2>/dev/null && return 0
    sleep 0.1
  done
  fallisci "la finestra nativa non dice: $riga"
}

colore_nativo="91 127 166"  # #5b7fa6

# Waits until the point (X, Y) of output 1 shows the native window's colour.
aspetta_colore_nativo() {
  local x="$1" y="$2" i
  for i in $(seq 1 50); do
    foto "$lavoro/attesa.png"
    [ "$(pixel "$lavoro/attesa.png" "$x" "$y")" = "$colore_nativo" ] && return 0
    [ "$compositore" = gnome ] && mano tasto Escape
    sleep 0.2
  done
  fallisci "la finestra nativa non si vede a ($x,$y)"
}

# The native window, where the user works.
QT_QPA_PLATFORM=wayland "$finestra" '#5b7fa6' >"$nativa" 2>"$lavoro/nativa.err" &
pid_nativa=$!
aspetta_nativa mostrata
# GNOME starts in its overview: the user leaves it (Escape) for the window.
aspetta_colore_nativo 640 400
aspetta_nativa "fuoco si"

# Where the program's windows go: GNOME's top bar is outside the X11 work area.
oy=0
if area="$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *[0-9]*, *\([0-9]*\),.*/\1/p')" &&
  [ -n "$area" ]; then
  oy="$area"
fi

: >"$log"
"$programma" >"$lavoro/ciarlino.out" 2>&1 &
pid_programma=$!
aspetta_riga "Ciarlino avviata"
if [ "$compositore" = gnome ]; then
  # GNOME Shell has no tray of its own: the settings window opens instead, and takes
  # the focus, as it should; the user closes it (Ctrl+W) and is back in the window.
  for i in $(seq 1 100); do
    xwininfo -root -tree | grep -qF 'Ciarlino — Impostazioni' && break
    sleep 0.1
  done
  aspetta_nativa "fuoco no"
  mano tasto ctrl+w
  for i in $(seq 1 100); do
    [ "$(tail -n1 "$nativa")" = "fuoco si" ] && break
    sleep 0.1
  done
  [ "$(tail -n1 "$nativa")" = "fuoco si" ] || fallisci "il fuoco non torna alla finestra nativa"
fi
righe_fuoco="$(grep -c '^fuoco' "$nativa")"
# The screen before the scene, once it holds still: a window that closed may still be
# fading out (GNOME's animations), so two pictures in a row must agree where the checks
# below look.
punti_nativi=("100 400" "640 600" "1181 300" "300 150")
firma() { local p; for p in "${punti_nativi[@]}"; do read -r x y <<<"$p"; pixel "$1" "$x" "$y"; done; }
foto "$lavoro/prima.png"
for i in $(seq 1 50); do
  foto "$lavoro/prima-ancora.png"
  [ "$(firma "$lavoro/prima.png")" = "$(firma "$lavoro/prima-ancora.png")" ] && break
  mv "$lavoro/prima-ancora.png" "$lavoro/prima.png"
  sleep 0.1
done

# Waits for the scene's bubble on output N; the screenshot is left in FILE.
aspetta_fumetto() {
  local file="$1" uscita="${2:-1}" i r g b
  for i in $(seq 1 60); do
    foto "$file" "$uscita"
    read -r r g b < <(pixel "$file" 1060 $((74 + oy))) || true
    if [ "$r" -gt 245 ] && [ "$g" -gt 245 ] && [ "$b" -gt 245 ]; then return 0; fi
    sleep 0.1
  done
  fallisci "nessun fumetto sull'uscita $uscita in $file"
}

# The scene above the native window.
notify-send -a Messaggi "Tizio" "Ciao dal compositore"
aspetta_riga "animazione: "
aspetta_fumetto "$lavoro/scena.png"
verdi=0
for x in 1150 1170 1190 1210 1230; do
  for y in 40 60 80; do
    read -r r g b < <(pixel "$lavoro/scena.png" "$x" $((y + oy))) || true
    if [ "$g" -gt "$r" ] && [ "$g" -gt "$b" ]; then verdi=$((verdi + 1)); fi
  done
done
[ "$verdi" -ge 3 ] || fallisci "nessun verde del personaggio in scena.png"
for punto in "${punti_nativi[@]}"; do
  read -r x y <<<"$punto"
  [ "$(pixel "$lavoro/scena.png" "$x" "$y")" = "$(pixel "$lavoro/prima.png" "$x" "$y")" ] ||
    fallisci "la finestra nativa a ($x,$y) cambia sotto la scena"
done
passato "la scena sopra la finestra nativa"

# While the scene plays: a click beside it and keys reach the native window.
clic_prima="$(grep -c '^clic' "$nativa" || true)"
mano punta 300 400
mano clic
mano tasto k
aspetta_nativa "tasto k"
[ "$(grep -c '^clic' "$nativa")" -gt "$clic_prima" ] || fallisci "il clic accanto alla scena non arriva"
passato "clic e tasti arrivano alla finestra nativa durante la scena"

# The desktop's banner was closed.
aspetta_riga "banner spostato fuori schermo: false, chiuso: true"
if [ "$compositore" = sway ]; then
  for i in $(seq 1 50); do
    makoctl list | grep -q '"data":\[\[\]\]' && break
    sleep 0.1
  done
  makoctl list | grep -q '"data":\[\[\]\]' || fallisci "mako mostra ancora il banner: $(makoctl list)"
fi
passato "il banner del sistema chiuso"

# Do not disturb: the notification is neither shown by the desktop nor played.
if [ "$compositore" = sway ]; then
  makoctl mode -a do-not-disturb >/dev/null
else
  gsettings set org.gnome.desktop.notifications show-banners false
fi
notify-send -a Messaggi "Silenzio" "Da non animare"
aspetta_riga 'non disturbare: notifica non mostrata dal sistema, non animata: "Silenzio"'
if [ "$compositore" = sway ]; then
  makoctl mode -r do-not-disturb >/dev/null
else
  gsettings set org.gnome.desktop.notifications show-banners true
fi
notify-send -a Messaggi "Segnale" "Di nuovo"
aspetta_riga 'NOTIFICA letta: ["Segnale", "Di nuovo"]'
if grep -qF 'NOTIFICA letta: ["Silenzio"' "$log"; then fallisci "la notifica in non disturbare è animata"; fi
passato "non disturbare rispettato"

# The output the user works on.
if [ "$compositore" = sway ]; then
  # The user moves to the other output (the native window loses the focus, as it
  # should), a notification comes, and the user comes back.
  [ "$(grep -c '^fuoco' "$nativa")" = "$righe_fuoco" ] ||
    fallisci "la finestra nativa ha perso il fuoco: $(tr '\n' ' ' <"$nativa")"
  swaymsg focus output HEADLESS-2 >/dev/null
  notify-send -a Messaggi "Tizio" "Sulla seconda uscita"
  aspetta_riga 'NOTIFICA letta: ["Tizio", "Sulla seconda uscita"]'
  aspetta_fumetto "$lavoro/seconda.png" 2
  swaymsg focus output HEADLESS-1 >/dev/null
  for i in $(seq 1 100); do
    [ "$(grep -c '^fuoco' "$nativa")" -ge $((righe_fuoco + 2)) ] && break
    sleep 0.1
  done
  [ "$(tail -n1 "$nativa")" = "fuoco si" ] || fallisci "il fuoco non torna alla finestra nativa"
  righe_fuoco="$(grep -c '^fuoco' "$nativa")"
  passato "la scena sull'uscita con il fuoco"
else
  notify-send -a Messaggi "Tizio" "Sulla prima uscita"
  aspetta_riga 'NOTIFICA letta: ["Tizio", "Sulla prima uscita"]'
  aspetta_fumetto "$lavoro/prima-uscita.png" 1
  passato "la scena sulla prima uscita"
fi

# The native window kept the keyboard focus through everything the program did.
[ "$(grep -c '^fuoco' "$nativa")" = "$righe_fuoco" ] ||
  fallisci "la finestra nativa ha perso il fuoco: $(tr '\n' ' ' <"$nativa")"
passato "il fuoco resta alla finestra nativa"

# The tray menu in swaybar: the icon sits at the bar's right end.
if [ "$compositore" = sway ]; then
  # Once the last scene is over, the only window of the program to appear is the menu.
  for i in $(seq 1 150); do
    xwininfo -root -tree | grep -q '"ciarlino" "Ciarlino"' || break
    sleep 0.1
  done
  mano punta 1268 789
  mano clic destro
  # The menu's geometry, WxH+X+Y in the layout of both outputs: by the tray, at the
  # bottom right of the output with the focus. Its window is listed a moment before it
  # is given its size and place, so the place is waited for.
  menu="" accanto=0
  for _ in $(seq 1 50); do
    menu="$(xwininfo -root -tree | grep '"ciarlino" "Ciarlino"' || true)"
    if [ -n "$menu" ]; then
      read -r mw mh mx my < <(sed -n 's/.* \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\) .*/\1 \2 \3 \4/p' <<<"$menu" | head -n1)
      if [ $((mx + mw)) -le 1280 ] && [ $((mx + mw)) -ge 1200 ] && [ $((my + mh)) -ge 700 ]; then
        accanto=1
        break
      fi
    fi
    sleep 0.1
  done
  [ -n "$menu" ] || fallisci "il menu del vassoio non si apre"
  [ "$accanto" = 1 ] || fallisci "il menu ($menu) non è accanto al vassoio"
  sleep 0.3
  grim "$lavoro/menu.png"
  read -r r g b < <(pixel "$lavoro/menu.png" $((mx + mw / 2)) $((my + mh / 2))) || true
  [ "$r" -gt 200 ] && [ "$g" -gt 200 ] && [ "$b" -gt 200 ] ||
    fallisci "il menu ($menu) non si vede in menu.png"
  # Its "Prova animazione" line, the eighth of twelve (25 pixels a line).
  : >"$log"
  mano punta $((mx + 80)) $((my + 191))
  mano clic
  aspetta_riga "animazione: "
  passato "il menu del vassoio si apre in swaybar e la prova animazione parte"
fi

echo "wayland $compositore: $passati passed, 0 failed"
