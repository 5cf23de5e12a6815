#!/usr/bin/env bash
# scripts/avvia.sh on a stand-in program: the first run says once that it builds and
# shows the build; a second run says nothing before the program starts; a run after a
# change shows only the build's progress.
#   prova_avvio.sh SORGENTE
set -euo pipefail
sorgente="$1"
lavoro="$(mktemp -d)"
trap 'rm -rf "$lavoro"' EXIT
cp -r "$sorgente/tests/data/avvio" "$lavoro/sorgente"
fallisci() { echo "FALLITO: $*" >&2; printf '%s\n' "$uscita" >&2; exit 1; }
avvia() {
  CIARLINO_AVVIO_SORGENTE="$lavoro/sorgente" CIARLINO_AVVIO_BUILD="$lavoro/build" \
    "$sorgente/scripts/avvia.sh" 2>&1
}
# The lines printed before the program's own.
prima() { sed '/^PARTITO$/q' <<<"$uscita" | grep -vc '^PARTITO$' || true; }

uscita="$(avvia)"
grep -qx 'PARTITO' <<<"$uscita" || fallisci "the program did not start"
grep -q '^Prima compilazione' <<<"$uscita" || fallisci "no first-build line"
! grep -q '^-- ' <<<"$uscita" || fallisci "the configure step talked"

uscita="$(avvia)"
[ "$(prima)" -eq 0 ] || fallisci "a second run printed $(prima) lines before the program"

touch "$lavoro/sorgente/main.cpp"
uscita="$(avvia)"
! grep -q 'Prima compilazione\|Re-checking\|no work to do' <<<"$uscita" || fallisci "rebuild chatter"
[ "$(prima)" -le 3 ] || fallisci "a rebuild printed $(prima) lines"
echo "avvio: ok"
