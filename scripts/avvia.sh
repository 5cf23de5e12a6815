#!/usr/bin/env bash
# Sets up, builds and runs Ciarlino. Quiet: packages are installed only when
# some are missing, the build is configured only once (it configures itself
# again when its files change), and only the build's progress is shown, after
# one line on the first run. Whatever fails is shown in full.
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
# Another source and build folder only for the script's own test.
sorgente="${CIARLINO_AVVIO_SORGENTE:-$radice}"
build="${CIARLINO_AVVIO_BUILD:-$radice/build/rilascio}"

"$radice/scripts/installa-dipendenze.sh" base voce

if [ ! -f "$build/build.ninja" ]; then
  echo "Prima compilazione di Ciarlino: ci vorrà un paio di minuti." >&2
  mkdir -p "$build"
  if ! cmake -S "$sorgente" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCIARLINO_TEST=OFF \
      >"$build/configurazione.log" 2>&1; then
    cat "$build/configurazione.log" >&2
    rm -f "$build/build.ninja"
    exit 1
  fi
fi
# The build's progress on one line (on a terminal), whatever else it says in full; the lines
# of a build with nothing to do are left out.
set +e
cmake --build "$build" --target ciarlino 2>&1 | {
  scritta=0
  while IFS= read -r riga; do
    case "$riga" in
      *"Re-checking globbed directories"* | "ninja: no work to do.") ;;
      "["[0-9]*"/"[0-9]*"]"*)
        if [ -t 2 ]; then
          printf '\r%s\033[K' "${riga:0:$(($(tput cols 2>/dev/null || echo 80) - 1))}" >&2
          scritta=1
        else
          echo "$riga" >&2
        fi
        ;;
      *)
        [ "$scritta" -eq 1 ] && echo >&2
        scritta=0
        echo "$riga" >&2
        ;;
    esac
  done
  [ "$scritta" -eq 1 ] && echo >&2
  true
}
esito=${PIPESTATUS[0]}
set -e
[ "$esito" -eq 0 ] || exit "$esito"
exec "$build/bin/ciarlino" "$@"
