#!/usr/bin/env bash
# Retakes docs/personaggi-3d.png: the eight characters as the program shows them, at their
# real size (frames of ciarlino-anteprima with a 160 × 130 overlay, transparent, laid on a
# light and a dark desktop): walking in, looking, talking, blinking and leaving. No display
# is needed; the blink comes at the same moment on every run (--seme).
#   scripts/fotografa-personaggi.sh [CIARLINO-ANTEPRIMA] [FILE]
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
anteprima="${1:-$radice/build/bin/ciarlino-anteprima}"
uscita="${2:-$radice/docs/personaggi-3d.png}"
lavoro="$(mktemp -d)"
trap 'rm -rf "$lavoro"' EXIT
tempi="0.8,1.3,1.6,3.64,7.8"
pose=(entra guarda parla ammicca esce)
righe=()
for nome in dino gatto cane astronauta robot pinguino fantasmino panda; do
  "$anteprima" --personaggio "$nome" --seme 1 --larghezza 160 --altezza 130 --tempi "$tempi" \
    --cartella "$lavoro/$nome" >/dev/null
  chiari=() scuri=()
  for f in "$lavoro/$nome"/scena-*.png; do
    chiari+=(\( "$f" -background '#eef0f3' -alpha remove \))
    scuri+=(\( "$f" -background '#23252b' -alpha remove \))
  done
  convert "${chiari[@]}" "${scuri[@]}" +append "$lavoro/riga-$nome.png"
  righe+=("$lavoro/riga-$nome.png")
done
titoli=()
for lato in chiaro scuro; do
  for posa in "${pose[@]}"; do
    titoli+=(\( -size 160x22 xc:white -font DejaVu-Sans -pointsize 13 -fill '#333333'
             -annotate +6+16 "$posa" \))
  done
done
convert "${titoli[@]}" +append "$lavoro/titoli.png"
convert "$lavoro/titoli.png" "${righe[@]}" -append -strip -depth 8 "$uscita"
echo "$uscita"
