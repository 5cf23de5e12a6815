#!/usr/bin/env bash
# Figures of the real program beside the notification daemon, on the headless desktop
# (run inside scripts/desktop-headless.sh esegui; scripts/misura-programma.sh does it):
# - peak resident memory of a fresh program per body, for plain and hostile bodies;
# - CPU of ciarlino, the daemon and picom over one 2D scene, in % of one core;
# - from notify-send returning to the overlay mapped, median and worst of 20;
# - 3D: resident memory at rest and after 20 scenes, CPU over one scene, the OpenGL
#   libraries never loaded, and from the map to the figure's first pixel, 3D beside 2D.
#   misura-programma.sh CIARLINO ATTESA_MAPPA
set -euo pipefail
# shellcheck source=../../tests/support/prove_desktop.sh
. "$(dirname "$0")/../../tests/support/prove_desktop.sh"
programma="$1"
mappa="$2"
: "${CIARLINO_DESKTOP:?run inside desktop-headless.sh esegui}"
lavoro="$CIARLINO_DESKTOP/misure"
mkdir -p "$lavoro" "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
log="$HOME/Downloads/Ciarlino-log.txt"
echo '{"logDiagnostico": true, "grafica3D": false}' >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"

pid=""
pid_mappa=""
ferma() {
  ferma_processo "$pid"
  ferma_processo "$pid_mappa"
  pid=""
  pid_mappa=""
}
trap ferma EXIT
trap "exit 1" INT TERM HUP

avvia() {
  : >"$log"
  "$programma" >"$lavoro/ciarlino.out" 2>&1 &
  pid=$!
  aspetta 100 ci_sono_righe "Ciarlino avviata" 1 || fallisci "il programma non parte"
  # The settings window neither counts as the overlay nor costs anything once closed.
  chiudi_impostazioni
}
finito() { ci_sono_righe "animazione: " "$1" && nessuna_scena; }
# Waits for the Nth scene: its log line, its window, its end.
scena_n() {
  aspetta 200 ci_sono_righe "animazione: " "$1" || fallisci "la scena $1 non parte"
  aspetta 200 xdotool search --onlyvisible --classname ciarlino >/dev/null 2>&1 ||
    fallisci "la scena $1 non si vede"
  aspetta 200 finito "$1" || fallisci "la scena $1 non finisce"
}

tick() { getconf CLK_TCK; }
cpu_di() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# 1. Peak memory per body.
corpo_righe="$(printf '%.0s\n' $(seq 1 9999); printf fine)"
corpo_corte="$(for i in $(seq 1 1000); do printf 'riga %04d\n' "$i"; done)"
segni=""
for i in $(seq 1 300); do segni+=$'\u0301\u0316'; done
controlli="$(printf 'a\001b\033[31mc\vd\fe\x7f')"
echo "memoria di picco (MB), un programma per corpo:"
for nome in una_riga righe_9999 righe_corte_10000_caratteri segni_combinanti controlli; do
  case "$nome" in
    una_riga) corpo="Ci vediamo alle 8" ;;
    righe_9999) corpo="$corpo_righe" ;;
    righe_corte_10000_caratteri) corpo="$corpo_corte" ;;
    segni_combinanti) corpo="a${segni} b${segni}" ;;
    controlli) corpo="$controlli" ;;
  esac
  avvia
  prima="$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")"
  notify-send -a Misure "Tizio" "$corpo"
  aspetta 200 ci_sono_righe "animazione: " 1 || fallisci "la scena di $nome non parte"
  # Through the bubble's whole appearance.
  sleep 4
  dopo="$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")"
  printf '  %-30s avvio %5.1f  picco %5.1f\n' "$nome" "$(echo "$prima/1024" | bc -l)" "$(echo "$dopo/1024" | bc -l)"
  ferma
done

# 2. CPU over one 2D scene (from the notification to the end of the scene), after a
#    first scene that makes what is made once (fonts, the figure's layers).
avvia
notify-send -a Misure "Avvio" "avvio"
scena_n 1
demone="$("$(dirname "$0")/../../scripts/desktop-headless.sh" pid-demone "$CIARLINO_DESKTOP")"
picom="$(cat "$CIARLINO_DESKTOP/pid/picom")"
n="$(righe_con "animazione: ")"
t0="$(date +%s%N)"; c0="$(cpu_di "$pid")"; d0="$(cpu_di "$demone")"; p0="$(cpu_di "$picom")"
notify-send -a Misure "Giulia" "Ci vediamo alle 8 al solito posto? Porto io le pizze."
scena_n $((n + 1))
t1="$(date +%s%N)"; c1="$(cpu_di "$pid")"; d1="$(cpu_di "$demone")"; p1="$(cpu_di "$picom")"
secondi="$(echo "($t1 - $t0) / 1000000000" | bc -l)"
hz="$(tick)"
printf 'CPU durante una scena 2D di %.1f s (%% di un core): ciarlino %.2f, demone %.2f, picom %.2f\n' "$secondi" \
  "$(echo "100 * ($c1 - $c0) / $hz / $secondi" | bc -l)" \
  "$(echo "100 * ($d1 - $d0) / $hz / $secondi" | bc -l)" \
  "$(echo "100 * ($p1 - $p0) / $hz / $secondi" | bc -l)"

# 3. notify-send returning to the overlay mapped.
"$mappa" >"$lavoro/mappe.txt" &
pid_mappa=$!
aspetta 50 grep -q pronto "$lavoro/mappe.txt" || fallisci "attesa_mappa non parte"
: >"$lavoro/ritardi.txt"
for i in $(seq 1 20); do
  prima="$(grep -vc pronto "$lavoro/mappe.txt" || true)"
  notify-send -a Misure "Prova $i" "ritardo"
  t0="$(date +%s%N)"
  aspetta 50 bash -c "[ \"\$(grep -vc pronto '$lavoro/mappe.txt')\" -gt $prima ]" ||
    fallisci "la prova $i non mappa l'overlay"
  t1="$(grep -v pronto "$lavoro/mappe.txt" | tail -n1)"
  echo $(((t1 - t0) / 1000)) >>"$lavoro/ritardi.txt"
  sleep 0.3
done
sort -n "$lavoro/ritardi.txt" | awk '{v[NR]=$1} END {printf "notify-send -> overlay mappato (ms, 20 prove): mediana %.1f, peggiore %.1f\n", (v[10]+v[11])/2000, v[NR]/1000}'
ferma

# 4. 3D (the default): the figure's first pixel after the map, per scene, with a watcher of
#    the overlay's right edge; memory at rest and after 20 scenes; CPU over one scene.
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
scena_intera() {
  local n
  n="$(righe_con "animazione: ")"
  notify-send -a Misure "$1" "Ci vediamo alle 8?"
  scena_n $((n + 1))
}
osserva_primi() {
  "$mappa" --primo-pixel >"$lavoro/primi-$1.txt" &
  pid_mappa=$!
  aspetta 50 grep -q pronto "$lavoro/primi-$1.txt" || fallisci "attesa_mappa --primo-pixel non parte"
}
primi() {  # "first scene, median, worst" of the map to first pixel, in ms
  local valori primo
  valori="$(awk '!/pronto/ && $2 > 0 {printf "%.1f\n", ($2 - $1) / 1e6}' "$lavoro/primi-$1.txt")"
  primo="$(echo "$valori" | head -n1)"
  echo "$valori" | sort -n | awk -v p="$primo" '{v[NR] = $1}
    END {printf "prima scena %s, mediana %s, peggiore %s (%d scene)", p, v[int((NR + 1) / 2)], v[NR], NR}'
}
echo '{"logDiagnostico": true}' >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"
avvia
sleep 1
riposo="$(rss)"
osserva_primi 3d
scena_intera "Prima"
n="$(righe_con "animazione: ")"
t0="$(date +%s%N)"; c0="$(cpu_di "$pid")"
scena_intera "Seconda"
t1="$(date +%s%N)"; c1="$(cpu_di "$pid")"
secondi="$(echo "($t1 - $t0) / 1000000000" | bc -l)"
printf 'CPU durante una scena 3D di %.1f s (%% di un core): ciarlino %.2f\n' "$secondi" \
  "$(echo "100 * ($c1 - $c0) / $(tick) / $secondi" | bc -l)"
for i in $(seq 3 20); do scena_intera "Scena $i"; done
dopo="$(rss)"
printf 'memoria residente 3D (MB): a riposo %.1f, dopo 20 scene %.1f\n' "$(echo "$riposo/1024" | bc -l)" \
  "$(echo "$dopo/1024" | bc -l)"
gl="$(grep -oE '[^/ ]*(LLVM|swrast|_dri|GLX|EGL|libGL)[^/ ]*$' "/proc/$pid/maps" | sort -u | tr '\n' ' ')"
echo "librerie GL mappate: ${gl:-nessuna}"
if grep -qE 'libLLVM|swrast|_dri\.so|libGLX_mesa|libEGL_mesa' "/proc/$pid/maps"; then
  echo "ATTENZIONE: un driver OpenGL nel processo"
fi
ferma_processo "$pid_mappa"
pid_mappa=""
ferma
# The same first pixel with the flat figure.
echo '{"logDiagnostico": true, "grafica3D": false}' >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"
avvia
osserva_primi 2d
for i in $(seq 1 5); do scena_intera "Piatta $i"; done
ferma
echo "dalla mappa al primo pixel della figura (ms): 3D $(primi 3d); 2D $(primi 2d)"
