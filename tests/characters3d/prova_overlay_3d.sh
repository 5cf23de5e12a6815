#!/usr/bin/env bash
# End-to-end check of the 3D figure (run inside scripts/desktop-headless.sh esegui): a real
# notification, with default settings, is played by the real program with the rendered 3D
# dinosaur. The screenshot of the character's box must show a lit green body (many shades)
# without the dark outlines of the flat dinosaur, which a second scene with 3D graphics off
# shows for comparison; and no OpenGL driver may be loaded in the program while it shows.
#   prova_overlay_3d.sh CIARLINO
set -euo pipefail
# shellcheck source=../support/prove_desktop.sh
. "$(dirname "$0")/../support/prove_desktop.sh"
programma="$1"
: "${CIARLINO_DESKTOP:?run inside desktop-headless.sh esegui}"
lavoro="$CIARLINO_DESKTOP/overlay3d"
mkdir -p "$lavoro" "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
log="$HOME/Downloads/Ciarlino-log.txt"
xsetroot -solid '#5b7fa6'


pid=""
# The program is stopped by its pid, also when this check is interrupted.
ferma() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
}
trap ferma EXIT
trap 'ferma; exit 143' TERM INT



# Of the pixels of the character's box (x 1099..1264, y 10..122 on a 1280-wide screen, 3D
# graphics on; the flat figure sits in the same place): "distinct-greens dark-greens greens".
verdi() {
  convert "$1" -crop 165x112+1099+10 +repage -depth 8 txt:- |
    sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' |
    awk '$2 > $1 + 30 && $2 > $3 + 20 { v++; if (!($0 in visti)) { visti[$0] = 1; d++ } }
         $2 > $1 + 20 && $2 > $3 + 10 && $2 < 110 { s++ }
         END { print d + 0, s + 0, v + 0 }'
}

# Plays one notification; leaves the screenshot taken while the bubble shows in $lavoro/$1.png.
scena() {
  local nome="$1" impostazioni="$2" i r g b
  echo "$impostazioni" >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"
  : >"$log"
  # The real X display, whatever platform the caller's environment names.
  env -u QT_QPA_PLATFORM "$programma" >"$lavoro/$nome.out" 2>&1 &
  pid=$!
  aspetta_riga "Ciarlino avviata"
  notify-send -a Messaggi "Tizio" "Una notifica in 3D"
  aspetta_riga "animazione: "
  # The bubble's white inside shows from about 2 s on, while the character rests.
  for i in $(seq 1 60); do
    sleep 0.2
    import -window root "$lavoro/$nome.png"
    read -r r g b < <(pixel "$lavoro/$nome.png" 1060 74) || true
    if [ "$r" -gt 245 ] && [ "$g" -gt 245 ] && [ "$b" -gt 245 ]; then
      cp "/proc/$pid/maps" "$lavoro/$nome.maps"
      ferma
      return 0
    fi
  done
  fallisci "il fumetto non compare ($nome)"
}

scena tre_d '{"logDiagnostico": true}'
# The figure is drawn by our own rasteriser: no GL driver, compiler or context in the process.
if grep -E 'libLLVM|swrast|_dri\.so|libGLX_mesa|libEGL_mesa|libGL\.so' "$lavoro/tre_d.maps"; then
  fallisci "un driver OpenGL nel processo"
fi
scena piatto '{"logDiagnostico": true, "grafica3D": false}'

read -r distinti_3d scuri_3d verdi_3d < <(verdi "$lavoro/tre_d.png")
read -r distinti_piatto scuri_piatto verdi_piatto < <(verdi "$lavoro/piatto.png")
echo "3D: $verdi_3d verdi ($distinti_3d distinti, $scuri_3d scuri); piatto: $verdi_piatto ($distinti_piatto, $scuri_piatto)"
# The measure tells the figures apart: the flat one has its outlines...
[ "$scuri_piatto" -ge $((verdi_piatto / 20)) ] || fallisci "il dinosauro piatto senza contorni scuri?"
# ...the 3D one is lit and shaded, with no outline.
[ "$verdi_3d" -ge 2000 ] || fallisci "poco verde nel riquadro 3D ($verdi_3d)"
[ "$distinti_3d" -ge 150 ] || fallisci "poche sfumature di verde nel riquadro 3D ($distinti_3d)"
[ "$scuri_3d" -le $((verdi_3d / 100)) ] || fallisci "contorni scuri nel riquadro 3D ($scuri_3d)"
echo "overlay 3D: 1 passed, 0 failed"
