#!/usr/bin/env bash
# End-to-end check of a loaded character (run inside scripts/desktop-headless.sh
# esegui): with the per-app choice of "Messaggi" set to the cat, a real
# notification from that app is played by the cat built from its files, and the
# screenshot shows its orange fur where the character rests.
#   prova_gatto.sh CIARLINO PERSONAGGI
# Exits with 77 (skipped) when the characters' folder PERSONAGGI holds no cat.
set -euo pipefail
# shellcheck source=../support/prove_desktop.sh
. "$(dirname "$0")/../support/prove_desktop.sh"
programma="$1"
if [ ! -f "$2/gatto/gatto.json" ]; then echo "gatto: no character files in $2"; exit 77; fi
: "${CIARLINO_DESKTOP:?run inside desktop-headless.sh esegui}"
lavoro="$CIARLINO_DESKTOP/gatto"
mkdir -p "$lavoro" "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
log="$HOME/Downloads/Ciarlino-log.txt"
echo '{"logDiagnostico": true, "personaggio": "dino", "personaggiPerApp": {"Messaggi": "gatto"}}' \
  >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"
xsetroot -solid '#5b7fa6'

pid=""
ferma() { if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi; }
trap ferma EXIT



# How many pixels of the character's resting box (x 1099..1264, y 18..130 on a
# 1280-wide screen) pass the awk condition on r, g, b.
conta() {
  convert "$1" -crop 165x112+1099+18 +repage -depth 8 txt:- |
    awk -F'[(),]' 'NR > 1 { r = $3 + 0; g = $4 + 0; b = $5 + 0; if ('"$2"') n++ } END { print n + 0 }'
}

: >"$log"
"$programma" >"$lavoro/ciarlino.out" 2>&1 &
pid=$!
aspetta_riga "Ciarlino avviata"
# Every catalogue character is read at start-up, before the watcher starts.
aspetta_riga "personaggio gatto caricato: "
notify-send -a Messaggi "Micio" "Miao dal gatto"
aspetta_riga "animazione: gatto"
aspetta_riga "articolazioni gatto: testa=true"
# Wait for the bubble: the character is resting by then.
for i in $(seq 1 40); do
  sleep 0.2
  import -window root "$lavoro/gatto.png"
  read -r r g b < <(pixel "$lavoro/gatto.png" 1060 74) || true
  if [ "$r" -gt 245 ] && [ "$g" -gt 245 ] && [ "$b" -gt 245 ]; then break; fi
done
sleep 0.5
import -window root "$lavoro/gatto.png"
ferma
pid=""

arancio=$(conta "$lavoro/gatto.png" 'r > 180 && g > 70 && g < 170 && b < 90 && r > g + 50')
# The eyes are green; a dinosaur would be green all over.
verde=$(conta "$lavoro/gatto.png" 'g > r + 40 && g > b + 20')
[ "$arancio" -ge 300 ] || fallisci "poco arancio del gatto in gatto.png: $arancio pixel"
[ "$verde" -lt 300 ] || fallisci "verde di un dinosauro in gatto.png: $verde pixel"
if grep -qF "personaggio gatto: " "$log"; then fallisci "il gatto non si carica: $(grep -F 'personaggio gatto: ' "$log")"; fi
echo "gatto: 1 passed, 0 failed (arancio $arancio, verde $verde)"
