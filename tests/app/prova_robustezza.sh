#!/usr/bin/env bash
# End-to-end checks of the program under hostile texts and a compositor that comes
# and goes, on the headless desktop (run inside scripts/desktop-headless.sh esegui,
# on its real X display):
#   lunghe      a body of 9,999 line feeds keeps the peak memory within 30 MB of a
#               one-line notification's, and the next notification is played on time
#   compositore picom killed and started again mid-scene: no black pixel outside
#               the bubble and the figure, translucent again once picom is back
#   testi       control characters are not drawn, a forged log line stays one line,
#               stacked combining marks stay on the card
#   prova_robustezza.sh CIARLINO [CASO...]     (QT_SCALE_FACTOR is passed on)
set -euo pipefail
# shellcheck source=../support/prove_desktop.sh
. "$(dirname "$0")/../support/prove_desktop.sh"
programma="$1"
shift
casi=("$@")
[ ${#casi[@]} -gt 0 ] || casi=(lunghe compositore testi)
: "${CIARLINO_DESKTOP:?run inside desktop-headless.sh esegui}"
lavoro="$CIARLINO_DESKTOP/robustezza"
mkdir -p "$lavoro" "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
log="$HOME/Downloads/Ciarlino-log.txt"
# The flat figure: its box and the bubble are at fixed places on a 1280-wide screen.
echo '{"logDiagnostico": true, "grafica3D": false}' >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"
# The desktop's colour: the root's own without compositor, picom's painting with it;
# each screenshot is compared with its own, taken far from the scene.
xsetroot -solid '#5b7fa6'
scala="${QT_SCALE_FACTOR:-1}"
# A point inside the bubble's card: x 826..1126 at scale 1, 372..972 at scale 2.
if [ "$scala" = 2 ]; then xf=900; else xf=1000; fi
# Where a 300 × 100 crop of the card starts (it holds nothing of the moving figure).
if [ "$scala" = 2 ]; then ritaglio=300x100+400+30; else ritaglio=300x100+826+14; fi

pid=""
ferma_programma() {
  ferma_processo "$pid"
  pid=""
}
trap ferma_programma EXIT
trap "exit 1" INT TERM HUP

avvia_programma() {
  : >"$log"
  # Blocks freed while the address checker holds them back would count as resident:
  # the peak then measures what the program keeps, as a build without it does.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1" \
    "$programma" >"$lavoro/$1.out" 2>&1 &
  pid=$!
  aspetta 150 ci_sono_righe "Ciarlino avviata" 1 || fallisci "il programma non parte"
  # The screen outside the scene is the desktop's alone once the settings window is closed.
  chiudi_impostazioni
}

picco_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$pid/status"; }

schermata() { import -window root "$1"; }

pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
  echo
}

sfondo_di() { pixel "$1" 100 400; }

# Whether the last screenshot is white at (x, y).
bianco_a() {
  local r g b
  read -r r g b < <(pixel "$lavoro/attesa.png" "$1" "$2") || return 1
  [ "$r" -gt 245 ] && [ "$g" -gt 245 ] && [ "$b" -gt 245 ]
}

# The bubble's card on the flat figure's scene: x 826..1126 from y 14 on.
fumetto_visibile() {
  schermata "$lavoro/attesa.png"
  bianco_a "$xf" 40
}

# Takes screenshots into $1 until the bubble's card (cropped into $1-fumetto.png)
# is the same in two in a row: its spring has settled.
fumetto_fermo() {
  local file="$1" i
  schermata "$file"
  convert "$file" -crop "$ritaglio" +repage "$file-prima.png"
  for i in $(seq 1 40); do
    schermata "$file"
    convert "$file" -crop "$ritaglio" +repage "${file%.png}_fumetto.png"
    if [ "$(compare -metric AE "$file-prima.png" "${file%.png}_fumetto.png" null: 2>&1 || true)" = 0 ]; then
      return 0
    fi
    mv "${file%.png}_fumetto.png" "$file-prima.png"
  done
  return 1
}

# A bubble that reaches (nearly) the bottom of the screen, or one that does not.
fumetto_lungo() { fumetto_visibile && bianco_a "$xf" 700; }
fumetto_corto() { fumetto_visibile && ! bianco_a "$xf" 700; }

# Every pixel of the screenshot outside the given rectangles (x0,y0,x1,y1; the
# scene's bubble and figure) is the desktop's own colour.
solo_sfondo_fuori() {
  local file="$1" copia="$lavoro/fuori.png" disegno="" sfondo
  shift
  sfondo="$(sfondo_di "$file")"
  # Neither the root's colour nor picom's grey is black: a black desktop is the fault.
  [ "$sfondo" != "0 0 0" ] || return 1
  local r
  for r in "$@"; do disegno+="rectangle ${r//,/ } "; done
  convert "$file" -fill "rgb(${sfondo// /,})" -draw "${disegno% }" "$copia"
  [ "$(convert "$copia" -format '%k' info:)" = 1 ]
}

neri_fuori() {
  local file="$1" copia="$lavoro/fuori.png" disegno="" sfondo
  shift
  sfondo="$(sfondo_di "$file")"
  local r
  for r in "$@"; do disegno+="rectangle ${r//,/ } "; done
  convert "$file" -fill "rgb(${sfondo// /,})" -draw "${disegno% }" "$copia"
  convert "$copia" -fill white +opaque black -format '%[fx:int(w*h*(1-mean))]' info:
  echo
}

# The scene of the flat figure (bubble with its tail and shadow, the figure with its
# shadow), with a few points to spare.
scena_bolla="800,0,1150,${ALTEZZA_BOLLA:-160}"
scena_figura="1125,0,1279,140"

caso_lunghe() {
  avvia_programma lunghe
  notify-send -a Messaggi "Tizio" "Ciao"
  aspetta 100 fumetto_visibile || fallisci "nessun fumetto per la notifica di una riga"
  local base
  base="$(picco_kb)"
  local corpo
  corpo="$(printf '%.0s\n' $(seq 1 9999); printf fine)"
  notify-send -a Messaggi "Tizio" "$corpo"
  aspetta 100 ci_sono_righe "animazione: " 2 || fallisci "la notifica lunga non si vede"
  aspetta 100 fumetto_lungo || fallisci "nessun fumetto lungo fino in fondo per la notifica lunga"
  # Its card ends inside the overlay, with the scene's margin (800 high: 784 at the most),
  # once the spring that overshoots a little has settled.
  fumetto_fermo "$lavoro/lunghe.png" || fallisci "il fumetto lungo non si ferma"
  local r g b
  read -r r g b < <(pixel "$lavoro/lunghe.png" "$xf" 700)
  [ "$r" -gt 245 ] || fallisci "il fumetto lungo non scende fino in fondo: $r $g $b a ($xf,700)"
  read -r r g b < <(pixel "$lavoro/lunghe.png" "$xf" 799)
  [ "$r $g $b" = "$(sfondo_di "$lavoro/lunghe.png")" ] || fallisci "il fumetto lungo arriva al bordo dello schermo: $r $g $b"
  # The next notification is read and played at once.
  local prima dopo inizio fine_ms
  prima="$(righe_con "animazione: ")"
  inizio="$(date +%s%N)"
  notify-send -a Messaggi "Tizio" "dopo"
  aspetta 30 ci_sono_righe "animazione: " $((prima + 1)) || fallisci "la notifica seguente non arriva entro 3 s"
  fine_ms=$((($(date +%s%N) - inizio) / 1000000))
  [ "$fine_ms" -lt 1000 ] || fallisci "la notifica seguente arriva dopo $fine_ms ms"
  aspetta 100 fumetto_corto || fallisci "nessun fumetto per la notifica seguente"
  local picco
  picco="$(picco_kb)"
  echo "lunghe (scala $scala): picco $((base / 1024)) MB con una riga, $((picco / 1024)) MB con 9.999 righe; seguente in $fine_ms ms"
  [ $((picco - base)) -le $((30 * 1024)) ] ||
    fallisci "il picco di memoria cresce di $(((picco - base) / 1024)) MB (oltre 30)"
  ferma_programma
}

picom_attivo() { [ -f "$CIARLINO_DESKTOP/pid/picom" ] && kill -0 "$(cat "$CIARLINO_DESKTOP/pid/picom")" 2>/dev/null; }

caso_compositore() {
  picom_attivo || fallisci "picom non gira all'inizio"
  avvia_programma compositore
  notify-send -a Messaggi "Tizio" "Una notifica abbastanza lunga da restare sullo schermo per qualche secondo ancora"
  aspetta 100 fumetto_visibile || fallisci "nessun fumetto"
  schermata "$lavoro/con.png"
  # With the compositor the shadow under the card is blended with the desktop.
  local r g b
  # The mid-scene kill and restart, each followed by screenshots until they settle.
  "$CIARLINO_SCRIPT_DESKTOP" ferma-compositore "$CIARLINO_DESKTOP"
  local i ok=0
  for i in $(seq 1 30); do
    schermata "$lavoro/senza.png"
    if solo_sfondo_fuori "$lavoro/senza.png" "$scena_bolla" "$scena_figura"; then ok=1; break; fi
    sleep 0.1
  done
  read -r r g b < <(pixel "$lavoro/senza.png" 1000 40)
  [ "$ok" = 1 ] || fallisci "senza compositore lo schermo fuori dalla scena cambia ($(neri_fuori "$lavoro/senza.png" "$scena_bolla" "$scena_figura") pixel neri), si veda senza.png"
  [ "$r" -gt 245 ] || fallisci "senza compositore il fumetto non si vede più: $r $g $b"
  "$CIARLINO_SCRIPT_DESKTOP" avvia-compositore "$CIARLINO_DESKTOP"
  ok=0
  for i in $(seq 1 30); do
    schermata "$lavoro/di_nuovo.png"
    if solo_sfondo_fuori "$lavoro/di_nuovo.png" "$scena_bolla" "$scena_figura"; then
      read -r r g b < <(pixel "$lavoro/di_nuovo.png" 1000 40)
      if [ "$r" -gt 245 ]; then ok=1; break; fi
    fi
    sleep 0.1
  done
  [ "$ok" = 1 ] || fallisci "con il compositore di nuovo lo schermo fuori dalla scena cambia, si veda di_nuovo.png"
  # Translucent again: the card's shadow darkens the desktop below it (a shaped
  # window would show the desktop untouched there).
  local ombra=0
  for i in $(seq 1 20); do
    schermata "$lavoro/di_nuovo.png"
    read -r r g b < <(pixel "$lavoro/di_nuovo.png" 1000 "${Y_OMBRA:-84}")
    if [ "$r $g $b" != "$(sfondo_di "$lavoro/di_nuovo.png")" ] && [ "$b" -gt 60 ]; then ombra=1; break; fi
    sleep 0.1
  done
  [ "$ombra" = 1 ] || fallisci "con il compositore di nuovo l'ombra del fumetto manca: $r $g $b"
  ferma_programma
  echo "compositore: nessun pixel nero fuori dalla scena, con e senza picom"
}

caso_testi() {
  avvia_programma testi
  local app
  app="$(printf 'App\n12:00:00.000 Ciarlino avviata, accessibilita=false')"
  notify-send -a "$app" "$(printf 'Tit\001olo\033[31m')" "$(printf 'a\tb\vc\fd\x7f')"
  aspetta 100 fumetto_visibile || fallisci "nessun fumetto per i caratteri di controllo"
  # The card is compared pixel by pixel once the spring has settled.
  fumetto_fermo "$lavoro/controlli.png" || fallisci "il fumetto non si ferma"
  ferma_programma
  avvia_programma testi_puliti
  notify-send -a App "$(printf 'Titolo[31m')" "$(printf 'a b\nc\nd')"
  aspetta 100 fumetto_visibile || fallisci "nessun fumetto per il testo pulito"
  fumetto_fermo "$lavoro/puliti.png" || fallisci "il fumetto non si ferma"
  ferma_programma
  local diversi
  diversi="$(compare -metric AE "$lavoro/controlli_fumetto.png" "$lavoro/puliti_fumetto.png" null: 2>&1 || true)"
  [ "$diversi" -le 40 ] || fallisci "il fumetto con i caratteri di controllo differisce dal testo pulito in $diversi pixel"

  # The log of the first run: every line starts with its own time stamp, no raw
  # control character but the line feeds, the forged line written as one.
  avvia_programma log
  notify-send -a "$app" "$(printf 'Tit\001olo\033[31m')" "$(printf 'a\tb\vc\fd\x7f')"
  aspetta 100 ci_sono_righe "animazione: " 1 || fallisci "nessuna animazione"
  aspetta 50 ci_sono_righe "app di origine (stimata): " 1 || fallisci "nessuna riga dell'app"
  ferma_programma
  cp "$log" "$lavoro/log.txt"
  if grep -vqE '^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} ' "$log"; then
    fallisci "una riga del log non comincia con l'ora: $(grep -vE '^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} ' "$log" | head -n1)"
  fi
  if grep -q '^12:00:00.000 ' "$log"; then fallisci "una riga falsa nel log"; fi
  if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$log"; then
    fallisci "caratteri di controllo nel log: $(LC_ALL=C grep -n $'[\x01-\x09\x0b-\x1f\x7f]' "$log" | cat -v | head -n2)"
  fi

  # Stacked combining marks: the band above the card and under its shadow stays
  # the desktop's own.
  avvia_programma segni
  local segni="" i
  for i in $(seq 1 150); do segni+=$'\u0301\u0316'; done
  notify-send -a App "a${segni}" "b${segni} c${segni}"
  aspetta 100 fumetto_visibile || fallisci "nessun fumetto per i segni combinanti"
  fumetto_fermo "$lavoro/segni.png" || fallisci "il fumetto non si ferma"
  ferma_programma
  convert "$lavoro/segni.png" -crop 340x4+800+0 +repage "$lavoro/segni_sopra.png"
  [ "$(convert "$lavoro/segni_sopra.png" -format '%k' info:)" = 1 ] ||
    fallisci "i segni combinanti escono sopra il fumetto, si veda segni.png"
  [ "$(pixel "$lavoro/segni.png" 810 60)" = "$(sfondo_di "$lavoro/segni.png")" ] ||
    fallisci "i segni combinanti escono a sinistra del fumetto, si veda segni.png"
  echo "testi: controlli non disegnati, log di una riga per voce, segni dentro il fumetto"
}

for caso in "${casi[@]}"; do
  "caso_$caso"
done
echo "robustezza: ${#casi[@]} passed, 0 failed"
