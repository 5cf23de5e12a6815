#!/usr/bin/env bash
# How long the daemon's banner stays on screen (mapped -> unmapped, as the X server reports
# it) when the program hides it: for the first notification after each start, and for later
# ones. Run inside scripts/desktop-headless.sh esegui (dunst); scripts/misura-programma.sh
# style:  misura-banner.sh CIARLINO ATTESA_MAPPA [AVVII [SUCCESSIVE [2d|3d]]]
set -euo pipefail
# shellcheck source=../../tests/support/prove_desktop.sh
. "$(dirname "$0")/../../tests/support/prove_desktop.sh"
programma="$1"
mappa="$2"
avvii="${3:-5}"
successive="${4:-4}"
grafica="${5:-3d}"
: "${CIARLINO_DESKTOP:?run inside desktop-headless.sh esegui}"
lavoro="$CIARLINO_DESKTOP/misure-banner"
mkdir -p "$lavoro" "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
log="$HOME/Downloads/Ciarlino-log.txt"
tre_d=true
[ "$grafica" = 3d ] || tre_d=false
echo "{\"logDiagnostico\": true, \"grafica3D\": $tre_d}" >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"

pid=""
pid_mappa=""
ferma() { ferma_processo "$pid"; pid=""; }
ferma_tutto() {
  ferma
  ferma_processo "$pid_mappa"
}
trap ferma_tutto EXIT
trap "exit 1" INT TERM HUP

smappe() { grep -c '^smappa' "$lavoro/mappe.txt" || true; }

"$mappa" --classe Dunst >"$lavoro/mappe.txt" &
pid_mappa=$!
aspetta 50 grep -q pronto "$lavoro/mappe.txt" || fallisci "attesa_mappa non parte"

# One notification, hidden by the program: the time its banner was on screen, in µs.
una() {
  local prima
  prima="$(smappe)"
  notify-send -a Misure "$1" "banner"
  aspetta 100 bash -c "[ \"\$(grep -c '^smappa' '$lavoro/mappe.txt')\" -gt $prima ]" ||
    fallisci "il banner di \"$1\" non si chiude"
  awk '$1 == "mappa" { m = $2 } $1 == "smappa" { s = $2 } END { print int((s - m) / 1000) }' "$lavoro/mappe.txt"
}

: >"$lavoro/prime.txt"
: >"$lavoro/dopo.txt"
for a in $(seq 1 "$avvii"); do
  : >"$log"
  "$programma" >"$lavoro/ciarlino.out" 2>&1 &
  pid=$!
  # Start-up is over when the settings window (no tray here) is up: close it, as a user would.
  chiudi_impostazioni
  una "Primo $a" >>"$lavoro/prime.txt"
  for s in $(seq 1 "$successive"); do
    sleep 0.5
    una "Dopo $a.$s" >>"$lavoro/dopo.txt"
  done
  ferma
done
mediana() { sort -n "$1" | awk '{v[NR]=$1} END { if (NR % 2) m = v[(NR+1)/2]; else m = (v[NR/2]+v[NR/2+1])/2; printf "mediana %.1f ms, peggiore %.1f ms (%d)", m/1000, v[NR]/1000, NR }'; }
echo "scene $grafica"
echo "banner a schermo, prima notifica dopo l'avvio: $(mediana "$lavoro/prime.txt")"
echo "banner a schermo, notifiche successive:        $(mediana "$lavoro/dopo.txt")"
