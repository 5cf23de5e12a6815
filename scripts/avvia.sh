#!/usr/bin/env bash
# Sets up, builds and runs Ciarlino. Quiet: packages are installed only when
# some are missing, the build is configured only once (it configures itself
# again when its files change), and only the build's progress is shown, after
# one line on the first run. Whatever fails is shown in full.
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
build="$radice/build/rilascio"

"$radice/scripts/installa-dipendenze.sh" base voce

if [ ! -f "$build/build.ninja" ]; then
  echo "Prima compilazione di Ciarlino: ci vorrà un paio di minuti." >&2
  mkdir -p "$build"
  if ! cmake -S "$radice" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCIARLINO_TEST=OFF \
      >"$build/configurazione.log" 2>&1; then
    cat "$build/configurazione.log" >&2
    rm -f "$build/build.ninja"
    exit 1
  fi
fi
# Nothing to rebuild: nothing to say.
if ! ninja -C "$build" -n ciarlino 2>/dev/null | grep -q '^ninja: no work to do'; then
  cmake --build "$build" --target ciarlino
fi
exec "$build/bin/ciarlino" "$@"
