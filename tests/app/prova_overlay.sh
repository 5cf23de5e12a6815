#!/usr/bin/env bash
# End-to-end check of the overlay on the headless desktop (run inside
# scripts/desktop-headless.sh esegui): a real notification is played by the real
# program; screenshots show the bubble and the character over an untouched
# desktop, with a compositor and without one (then the window is shaped), and
# the pointer over the scene still reaches the desktop beneath.
#   prova_overlay.sh CIARLINO
set -euo pipefail
# shellcheck source=../support/prove_desktop.sh
. "$(dirname "$0")/../support/prove_desktop.sh"
programma="$1"
: "${CIARLINO_DESKTOP:?run inside desktop-headless.sh esegui}"
lavoro="$CIARLINO_DESKTOP/overlay"
mkdir -p "$lavoro" "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
log="$HOME/Downloads/Ciarlino-log.txt"
echo '{"logDiagnostico": true}' >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"
sfondo='#5b7fa6'
xsetroot -solid "$sfondo"




# Screenshots until two in a row agree on the region WxH+X+Y (what is drawn
# there has come to rest); the last one is left in FILE.
fermo() {
  local file="$1" regione="$2" i prima dopo
  import -window root "$file"
  prima="$(convert "$file" -crop "$regione" +repage -format '%#' info:)"
  for i in $(seq 1 50); do
    import -window root "$file"
    dopo="$(convert "$file" -crop "$regione" +repage -format '%#' info:)"
    [ "$prima" = "$dopo" ] && return 0
    prima="$dopo"
  done
  fallisci "$regione non si ferma in $file"
}

controlla_pixel() {
  local file="$1" x="$2" y="$3" cosa="$4" condizione="$5" r g b
  read -r r g b < <(pixel "$file" "$x" "$y") || true
  if ! eval "$condizione"; then
    fallisci "$cosa a ($x,$y) in $file: rgb $r $g $b"
  fi
}

prova() {
  local nome="$1" testo="$2"
  : >"$log"
  "$programma" >"$lavoro/$nome.out" 2>&1 &
  local pid=$!
  aspetta_riga "Ciarlino avviata"
  notify-send -a Messaggi "Tizio" "$testo"
  aspetta_riga "animazione: "
  # The character rests and the bubble has sprung in from about 2.2 s to 5 s after
  # the start: wait for the bubble (a slow first start may delay the scene).
  local i r g b
  for i in $(seq 1 40); do
    sleep 0.2
    import -window root "$lavoro/$nome.png"
    read -r r g b < <(pixel "$lavoro/$nome.png" 1060 74) || true
    if [ "$r" -gt 245 ] && [ "$g" -gt 245 ] && [ "$b" -gt 245 ]; then break; fi
  done
  # Let the bubble's spring settle (the character still bobs beside it).
  fermo "$lavoro/$nome.png" 300x200+791+18
  # The overlay window, and what the pointer finds over the bubble.
  # (--sync would wait forever when the pointer is already there.)
  xdotool mousemove 900 40
  for i in $(seq 1 50); do
    xdotool getmouselocation --shell | grep -qx 'X=900' && break
    sleep 0.1
  done
  local sotto
  sotto="$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')"
  local finestre
  finestre="$(xdotool search --classname ciarlino 2>/dev/null || true)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # The same desktop without the scene, once its window is gone and the screen
  # has come to rest (taken after it: a compositor that has just started may not
  # have painted yet before it).
  for i in $(seq 1 50); do
    [ -z "$(xdotool search --classname ciarlino 2>/dev/null)" ] && break
    sleep 0.1
  done
  fermo "$lavoro/$nome-dopo.png" 1280x800+0+0

  # 3D graphics are on by default: the character's box rests at x 1099..1264
  # (W - 181) and the bubble at x 791..1091 from y 18 on, on a 1280-wide screen.
  local x y
  for punto in "100 400" "760 60" "1181 200" "640 20"; do
    read -r x y <<<"$punto"
    [ "$(pixel "$lavoro/$nome.png" "$x" "$y")" = "$(pixel "$lavoro/$nome-dopo.png" "$x" "$y")" ] ||
      fallisci "il desktop a ($x,$y) cambia sotto la scena in $nome.png"
  done
  controlla_pixel "$lavoro/$nome.png" 1060 74 "interno del fumetto" '[ $r -gt 245 ] && [ $g -gt 245 ] && [ $b -gt 245 ]'
  local verdi=0
  for x in 1150 1170 1190 1210 1230; do
    for y in 40 60 80; do
      read -r r g b < <(pixel "$lavoro/$nome.png" "$x" "$y") || true
      if [ "$g" -gt "$r" ] && [ "$g" -gt "$b" ]; then verdi=$((verdi + 1)); fi
    done
  done
  [ "$verdi" -ge 3 ] || fallisci "nessun verde del personaggio in $nome.png"
  [ -n "$finestre" ] || fallisci "nessuna finestra di ciarlino ($nome)"
  if grep -qx -- "$sotto" <<<"$finestre"; then
    fallisci "il puntatore sopra la scena trova una finestra di ciarlino ($nome)"
  fi
}

prova compositore "Con il compositore"
# Without a compositor, transparent pixels would be black: the window is shaped.
"$CIARLINO_SCRIPT_DESKTOP" ferma-compositore "$CIARLINO_DESKTOP"
prova senza_compositore "Senza compositore"
echo "overlay: 2 passed, 0 failed"
