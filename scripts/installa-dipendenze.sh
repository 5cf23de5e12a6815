#!/usr/bin/env bash
# Installs every package listed in scripts/pacchetti/*.txt, once: packages
# already present are not asked for again, so a second run does nothing.
set -euo pipefail
cd "$(dirname "$0")"

mapfile -t voluti < <(cat pacchetti/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

mancanti=()
for p in "${voluti[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    mancanti+=("$p")
  fi
done
[ ${#mancanti[@]} -eq 0 ] && exit 0

come_root=()
if [ "$(id -u)" -ne 0 ]; then
  come_root=(sudo)
fi
echo "installo: ${mancanti[*]}" >&2
"${come_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${come_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${mancanti[@]}"
