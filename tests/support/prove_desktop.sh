# Helpers shared by the end-to-end scripts that drive the real program on the
# headless desktop; sourced, with $log naming the program's diagnostic log.

fallisci() { echo "FALLITO: $*" >&2; exit 1; }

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
