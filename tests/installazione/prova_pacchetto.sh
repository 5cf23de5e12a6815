#!/usr/bin/env bash
# Builds the Debian package as it is shipped (optimised, no sanitizers, in /usr)
# in a build folder of its own, and checks it: lintian finds nothing at warning
# or error level beyond the tags explained in lintian-ammessi.txt; the
# maintainer is a real address; the documentation Debian wants is there; the
# packaged desktop entry and AppStream metadata validate.
#   prova_pacchetto.sh SORGENTE CARTELLA
set -euo pipefail
sorgente="$1" build="$2"
qui="$(cd "$(dirname "$0")" && pwd)"
fallisci() { echo "FALLITO: $*" >&2; exit 1; }

lanciatore=()
if command -v ccache >/dev/null; then
  lanciatore=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$sorgente" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCIARLINO_SANITIZZATORI=OFF \
  -DCIARLINO_TEST=OFF -DCMAKE_INSTALL_PREFIX=/usr "${lanciatore[@]}" >"$build.configurazione.log" 2>&1 ||
  { cat "$build.configurazione.log" >&2; fallisci "configurazione"; }
cmake --build "$build" -j4 >/dev/null || fallisci "compilazione"
rm -f "$build"/ciarlino_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fallisci "cpack"
pacchetto="$(ls "$build"/ciarlino_*.deb)"

ammessi="$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$qui/lintian-ammessi.txt" | paste -sd, -)"
lintian --fail-on error,warning --suppress-tags "$ammessi" "$pacchetto" 2>&1 |
  grep -v 'running with root privileges' || true
lintian --fail-on error,warning --suppress-tags "$ammessi" "$pacchetto" >/dev/null 2>&1 ||
  fallisci "lintian"

manutentore="$(dpkg-deb -f "$pacchetto" Maintainer)"
[[ "$manutentore" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fallisci "manutentore: $manutentore"
[[ "$manutentore" != *@localhost* ]] || fallisci "manutentore su localhost: $manutentore"
dpkg-deb -f "$pacchetto" Depends | grep -q 'fonts-noto-color-emoji' || fallisci "Depends senza emoji"

contenuto="$(mktemp -d)"
trap 'rm -rf "$contenuto"' EXIT
dpkg-deb -x "$pacchetto" "$contenuto"
for f in usr/share/doc/ciarlino/copyright usr/share/doc/ciarlino/changelog.gz \
  usr/share/man/man1/ciarlino.1.gz; do
  [ -s "$contenuto/$f" ] || fallisci "manca $f"
done
desktop-file-validate "$contenuto/usr/share/applications/it.ciarlino.Ciarlino.desktop" ||
  fallisci "voce non valida"
appstreamcli validate --no-net --explain \
  "$contenuto/usr/share/metainfo/it.ciarlino.Ciarlino.metainfo.xml" || fallisci "metainfo"
echo "pacchetto: ok ($pacchetto)"
