#!/usr/bin/env bash
# Installs the packages listed in scripts/pacchetti/*.txt (or only in the lists
# named, e.g. `installa-dipendenze.sh base voce`), once: the packages already
# present are found with one query, and only missing ones are asked for, so a
# second run does nothing and says nothing.
set -euo pipefail
cd "$(dirname "$0")"

liste=()
if [ $# -eq 0 ]; then
  liste=(pacchetti/*.txt)
else
  for nome in "$@"; do liste+=("pacchetti/$nome.txt"); done
fi
mapfile -t voluti < <(cat "${liste[@]}" | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
[ ${#voluti[@]} -eq 0 ] && exit 0

# One dpkg-query for all of them; names it does not know are missing too.
mapfile -t presenti < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${voluti[@]}" 2>/dev/null |
  awk '$2 == "installed" { print $1 }' | sort -u)
mapfile -t mancanti < <(comm -23 <(printf '%s\n' "${voluti[@]}") <(printf '%s\n' "${presenti[@]}"))
[ ${#mancanti[@]} -eq 0 ] && exit 0

come_root=()
if [ "$(id -u)" -ne 0 ]; then
  come_root=(sudo)
fi
echo "installo: ${mancanti[*]}" >&2
"${come_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${come_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${mancanti[@]}"
