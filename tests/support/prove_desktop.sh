# Helpers shared by the end-to-end scripts and the measurements that drive the real
# program on the headless desktop; sourced, with $log naming the program's
# diagnostic log.

fallisci() { echo "FALLITO: $*" >&2; exit 1; }

# Runs COMANDO every tenth of a second until it succeeds, at most LIMITE times;
# fails when it never did, so every caller says what went wrong:
#   aspetta LIMITE COMANDO... || fallisci "..."
aspetta() {
  local limite="$1" i
  shift
  for i in $(seq 1 "$limite"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Stops a process the script started, by its pid, and reaps it; nothing for no pid.
ferma_processo() {
  [ -n "${1:-}" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# How many lines of the log hold TESTO; whether at least N do.
righe_con() { grep -cF -- "$1" "$log" 2>/dev/null || true; }
ci_sono_righe() { [ "$(righe_con "$1")" -ge "$2" ]; }

# No tray runs on the headless desktop, so the settings window opens at start-up:
# closes it as a user would, and waits until it is gone.
chiudi_impostazioni() {
  aspetta 100 wmctrl -c "Ciarlino — Impostazioni" || fallisci "nessuna finestra delle impostazioni"
  aspetta 100 impostazioni_chiuse || fallisci "la finestra delle impostazioni resta"
}
impostazioni_chiuse() { ! wmctrl -l | grep -qF "Ciarlino — Impostazioni"; }

# Whether no scene of the program is on screen.
nessuna_scena() { ! xdotool search --onlyvisible --classname ciarlino >/dev/null 2>&1; }

# Waits (up to 15 s) for a line of the log holding TESTO.
aspetta_riga() {
  local testo="$1" i
  for i in $(seq 1 150); do
    grep -qF -- "$testo" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  fallisci "nel log manca: $testo"
}

# "r g b" of one pixel of a screenshot.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}
