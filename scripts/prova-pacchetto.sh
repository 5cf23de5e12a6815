#!/usr/bin/env bash
# Builds the Debian package and tries it on a clean Debian 12: a minimal root made
# with debootstrap from Debian's archive (kept under /var/tmp and copied afresh
# for each run), the package installed there with apt-get, and its `ciarlino`
# started on the headless desktop until it writes its start-up line; then the
# package is removed again. Needs root (debootstrap, chroot, bind mounts).
#   scripts/prova-pacchetto.sh [BUILD]     (BUILD: build-pacchetto/ by default)
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$radice/build-pacchetto}"
cache="${CIARLINO_RADICE_DEBIAN:-/var/tmp/ciarlino-debian12}"
base="$cache/base"
prova="$cache/prova"
archivio="http://deb.debian.org/debian"

errore() { echo "prova-pacchetto: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || errore "serve root (debootstrap, chroot)"
command -v debootstrap >/dev/null || errore "manca debootstrap (scripts/installa-dipendenze.sh)"

# 1. The package, from an installable build: optimised, no sanitizers, in /usr.
cmake -S "$radice" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCIARLINO_SANITIZZATORI=OFF -DCIARLINO_TEST=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j3
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
pacchetto="$(ls "$build"/ciarlino_*.deb | head -n1)"
[ -f "$pacchetto" ] || errore "nessun pacchetto"
echo "pacchetto: $pacchetto"
dpkg-deb -f "$pacchetto" Depends Recommends

# Every mount below the test root, deepest first (also those left by a run that
# was killed).
montati_sotto() { awk -v r="$1/" 'index($2 "/", r) == 1 { print $2 }' /proc/mounts | sort -r; }
smonta() {
  local m
  for m in $(montati_sotto "$1"); do umount -l "$m" 2>/dev/null || true; done
}
# Removes a root, never while something of the host is mounted in it.
rimuovi_radice() {
  smonta "$1"
  if [ -n "$(montati_sotto "$1")" ]; then
    echo "prova-pacchetto: $1 ha ancora dei mount, non lo tolgo" >&2
    return 1
  fi
  rm -rf "$1"
}
# 2. A clean Debian 12, made once.
if [ ! -f "$base/.completa" ]; then
  rimuovi_radice "$base"
  mkdir -p "$cache"
  debootstrap --variant=minbase bookworm "$base" "$archivio"
  touch "$base/.completa"
fi
desktop=""
pid=""
pulisci() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$desktop" ]; then "$radice/scripts/desktop-headless.sh" ferma "$desktop" || true; fi
  rimuovi_radice "$prova" || true
  if [ -n "$desktop" ]; then rm -rf "$desktop"; fi
}
trap pulisci EXIT
trap 'exit 130' INT TERM
rimuovi_radice "$prova"
cp -a "$base" "$prova"
monta() {
  mkdir -p "$prova$2"
  mount --bind "$1" "$prova$2"
}
monta /proc /proc
monta /dev /dev
monta /dev/pts /dev/pts
cp /etc/resolv.conf "$prova/etc/resolv.conf"

# 3. Installed the way a user installs it.
cp "$pacchetto" "$prova/tmp/"
nome="$(basename "$pacchetto")"
chroot "$prova" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
chroot "$prova" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/$nome" \
  >"$cache/apt-install.log" 2>&1 || { tail -n 30 "$cache/apt-install.log" >&2; errore "apt-get install"; }
echo "installato: $(chroot "$prova" dpkg-query -W -f='${Package} ${Version}' ciarlino)"
for f in /usr/bin/ciarlino /usr/share/applications/it.ciarlino.Ciarlino.desktop \
  /usr/share/icons/hicolor/scalable/apps/ciarlino.svg \
  /usr/share/metainfo/it.ciarlino.Ciarlino.metainfo.xml; do
  [ -f "$prova$f" ] || errore "manca $f"
done

# 4. Started on the headless desktop (X server, session bus, dunst, picom, openbox of
# this machine), the program running inside the clean root. The X server is
# reached through its abstract socket; the bus and the home through a bind mount.
desktop="$(mktemp -d /tmp/ciarlino-pacchetto-XXXXXX)"
"$radice/scripts/desktop-headless.sh" avvia "$desktop" dunst
monta "$desktop" "$desktop"
# shellcheck disable=SC1091
. "$desktop/ambiente"
mkdir -p "$XDG_CONFIG_HOME/Ciarlino" "$HOME/Downloads"
echo '{"logDiagnostico": true}' >"$XDG_CONFIG_HOME/Ciarlino/impostazioni.json"
log="$HOME/Downloads/Ciarlino-log.txt"
inizio="$(date +%s%N)"
chroot "$prova" env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" \
  DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" HOME="$HOME" \
  XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" LANG=C.UTF-8 \
  ciarlino >"$desktop/ciarlino.out" 2>&1 &
pid=$!
avviata=""
for _ in $(seq 1 300); do
  if grep -q "Ciarlino avviata" "$log" 2>/dev/null; then avviata=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$avviata" ]; then
  cat "$desktop/ciarlino.out" >&2
  errore "ciarlino non ha scritto la riga di avvio"
fi
echo "avviata in $(( ($(date +%s%N) - inizio) / 1000000 )) ms: $(grep -m1 "Ciarlino avviata" "$log")"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""

# 5. And removed again.
chroot "$prova" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq ciarlino >/dev/null
[ ! -e "$prova/usr/bin/ciarlino" ] || errore "ciarlino resta dopo la rimozione"
echo "prova-pacchetto: ok"
