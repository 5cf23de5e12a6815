#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer,
# in a tree of their own) and runs each for a bounded time, starting from its seed corpus
# under tests/fuzz/semi/<target>. New inputs go to a working corpus in the tree, never
# into the repository; a crash leaves its input as <tree>/esiti/<target>/crash-* and
# fails the script.
#   scripts/fuzz.sh [--secondi N] [--albero DIR] [--solo-costruzione|--senza-costruzione] [TARGET...]
# Targets: decodifica testo_semplice cronologia impostazioni (all when none is given).
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
secondi=60
albero="$radice/build/fuzz"
costruisci=1
esegui=1
bersagli=()
while [ $# -gt 0 ]; do
  case "$1" in
    --secondi) secondi="$2"; shift 2 ;;
    --albero) albero="$2"; shift 2 ;;
    --solo-costruzione) esegui=0; shift ;;
    --senza-costruzione) costruisci=0; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) bersagli+=("$1"); shift ;;
  esac
done
[ ${#bersagli[@]} -gt 0 ] || bersagli=(decodifica testo_semplice cronologia impostazioni)

if [ "$costruisci" = 1 ]; then
  CC=clang CXX=clang++ cmake -S "$radice" -B "$albero" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCIARLINO_FUZZ=ON -DCIARLINO_SANITIZZATORI=ON -DCIARLINO_TEST=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
  cmake --build "$albero" -j3 --target fuzz
fi
[ "$esegui" = 1 ] || exit 0

esito=0
for nome in "${bersagli[@]}"; do
  programma="$albero/bin/fuzz_$nome"
  [ -x "$programma" ] || { echo "fuzz: manca $programma" >&2; exit 2; }
  lavoro="$albero/corpus/$nome"
  esiti="$albero/esiti/$nome"
  mkdir -p "$lavoro" "$esiti"
  echo "fuzz: $nome per $secondi s"
  # The libFuzzer options that bound the run: time, memory per input, input size.
  if ! QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
      "$programma" -max_total_time="$secondi" -rss_limit_mb=2048 -max_len=65536 -timeout=10 \
      -artifact_prefix="$esiti/" -print_final_stats=1 \
      "$lavoro" "$radice/tests/fuzz/semi/$nome" 2>"$esiti/ultimo.log"; then
    echo "fuzz: $nome ha trovato un errore; si veda $esiti" >&2
    tail -n 40 "$esiti/ultimo.log" >&2
    esito=1
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+.*DONE)' "$esiti/ultimo.log" || true
  fi
done
exit "$esito"
