#!/usr/bin/env bash
# Soak of the real program on the headless desktop (run inside
# scripts/desktop-headless.sh esegui; scripts/soak-notifiche.sh programma does it):
# a flood of notifications at a steady rate, some with hostile texts (9,999 line
# feeds, control characters, stacked combining marks, markup, an app name with a
# forged log line). Then: the program still runs, its resident memory is within
# 5 MB of before the flood, its open file descriptors are back to their count, and
# the next notification is played.
# The flood comes from one bus connection (inonda) at a steady rate, whatever the
# daemon's speed of answering.
#   soak-programma.sh CIARLINO ATTESA_MAPPA INONDA [NOTIFICHE] [AL_SECONDO]
set -euo pipefail
# shellcheck source=../../tests/support/prove_desktop.sh
. "$(dirname "$0")/../../tests/support/prove_desktop.sh"
programma="$1"
mappa="$2"
inonda="$3"
totale="${4:-10000}"
al_secondo="${5:-50}"
: "${CIARLINO_DESKTOP:?run inside desktop-headless.sh esegui}"
lavoro="$CIARLINO_DESKTOP/soak"
mkdir -p "$lavoro" "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
echo '{"logDiagnostico": false, "grafica3D": false}' >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"

pid=""
pid_mappa=""
pid_inonda=""
ferma() {
  ferma_processo "$pid_inonda"
  ferma_processo "$pid_mappa"
  ferma_processo "$pid"
  pid=""
  pid_mappa=""
}
trap ferma EXIT
trap "exit 1" INT TERM HUP

mappe() { grep -vc pronto "$lavoro/mappe.txt" || true; }
piu_mappe_di() { [ "$(mappe)" -gt "$1" ]; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
descrittori() { find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l; }
# The lowest of a few readings a second apart: what the program holds, not a
# passing allocation.
rss_minimo() {
  local minimo="" v i
  for i in 1 2 3 4 5; do
    v="$(rss_kb)"
    if [ -z "$minimo" ] || [ "$v" -lt "$minimo" ]; then minimo="$v"; fi
    sleep 1
  done
  echo "$minimo"
}

"$mappa" >"$lavoro/mappe.txt" &
pid_mappa=$!
aspetta 100 grep -q pronto "$lavoro/mappe.txt" || fallisci "attesa_mappa non parte"
"$programma" >"$lavoro/ciarlino.out" 2>&1 &
pid=$!
sleep 1
# Warm-up: a few scenes of each kind, so that what is made once (fonts, caches) is made.
corpo_righe="$(printf '%.0s\n' $(seq 1 9999); printf fine)"
segni=""
for i in $(seq 1 150); do segni+=$'\u0301\u0316'; done
controlli="$(printf 'a\001b\033[31mc\vd\fe\x7f')"
app_falsa="$(printf 'App\n12:00:00.000 Ciarlino avviata, accessibilita=false')"
invia() {
  case $(($1 % 50)) in
    7) notify-send -a Soak "Righe $1" "$corpo_righe" ;;
    17) notify-send -a Soak "Controlli $1" "$controlli" ;;
    27) notify-send -a Soak "Segni $1" "a${segni}" ;;
    37) notify-send -a "$app_falsa" "App $1" "riga" ;;
    47) notify-send -a Soak "Markup $1" "<b>grassetto</b> &amp; <a href='x'>link</a>" ;;
    *) notify-send -a Soak "Notifica $1" "Testo della notifica numero $1" ;;
  esac
}
for i in $(seq 0 49); do invia "$i"; sleep 0.1; done
aspetta 200 nessuna_scena || fallisci "le scene del riscaldamento non finiscono"
# Until the notifications of the warm-up have left the source's tree.
sleep 65
prima_rss="$(rss_minimo)"
prima_fd="$(descrittori)"
echo "prima: $((prima_rss / 1024)) MB residenti, $prima_fd descrittori"

# The flood at a steady rate.
inizio="$(date +%s%N)"
"$inonda" "$totale" "$al_secondo" &
pid_inonda=$!
while kill -0 "$pid_inonda" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || fallisci "ciarlino è terminato durante l'ondata"
  sleep 1
done
wait "$pid_inonda" || fallisci "inonda non riesce a inviare"
pid_inonda=""
durata=$((($(date +%s%N) - inizio) / 1000000))
echo "ondata: $totale notifiche in $durata ms"
kill -0 "$pid" 2>/dev/null || fallisci "ciarlino è terminato"
aspetta 300 nessuna_scena || fallisci "l'ultima scena non finisce"
# A daemon may still be working through the flood: until it answers again at once.
demone_risponde() {
  timeout 2 gdbus call --session --dest org.freedesktop.Notifications \
    --object-path /org/freedesktop/Notifications \
    --method org.freedesktop.Notifications.GetServerInformation >/dev/null 2>&1
}
aspetta 3000 demone_risponde || fallisci "il demone non risponde più dopo l'ondata"
aspetta 300 nessuna_scena || fallisci "l'ultima scena non finisce"
sleep 65
kill -0 "$pid" 2>/dev/null || fallisci "ciarlino è terminato dopo l'ondata"
dopo_rss="$(rss_minimo)"
dopo_fd="$(descrittori)"
echo "dopo: $((dopo_rss / 1024)) MB residenti ($(((dopo_rss - prima_rss))) kB di differenza), $dopo_fd descrittori"
n="$(mappe)"
notify-send -a Soak "Dopo" "la notifica seguente"
aspetta 30 piu_mappe_di "$n" || fallisci "la notifica seguente non si vede"
echo "la notifica seguente si vede"
[ $((dopo_rss - prima_rss)) -le 5120 ] || fallisci "la memoria residente cresce di $(((dopo_rss - prima_rss) / 1024)) MB"
[ "$dopo_fd" = "$prima_fd" ] || fallisci "i descrittori passano da $prima_fd a $dopo_fd"
echo "soak: passed"
