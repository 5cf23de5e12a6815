#!/usr/bin/env bash
# ciarlino-anteprima without --cartella: its frames go to a new folder that it
# names, never into the folder it was started from.
#   prova_anteprima_cartella.sh ANTEPRIMA
set -euo pipefail
anteprima="$1"
qui="$(mktemp -d)"
cartella=""
pulisci() {
  rm -rf "$qui"
  case "$cartella" in "${TMPDIR:-/tmp}"/ciarlino-anteprima-*) rm -rf "$cartella" ;; esac
}
trap pulisci EXIT

uscita="$(cd "$qui" && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$anteprima" --2d \
  --larghezza 200 --altezza 100 --tempi 0.5,1.2)"
cartella="$(sed -n 's/^fotogrammi in: //p' <<<"$uscita")"
[ -n "$cartella" ] || { echo "the tool did not say where the frames went: $uscita" >&2; exit 1; }
[ -z "$(ls -A "$qui")" ] || { echo "frames written to the current folder: $(ls "$qui")" >&2; exit 1; }
for f in scena-000500.png scena-001200.png; do
  [ -s "$cartella/$f" ] || { echo "missing $cartella/$f" >&2; exit 1; }
done

# With --cartella, there and nowhere else.
scelta="$qui/fotogrammi"
(cd "$qui" && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$anteprima" --2d \
  --larghezza 200 --altezza 100 --tempi 0.5 --cartella "$scelta" >/dev/null)
[ "$(ls -A "$qui")" = fotogrammi ] && [ -s "$scelta/scena-000500.png" ]
