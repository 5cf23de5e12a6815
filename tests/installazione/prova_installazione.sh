#!/usr/bin/env bash
# Installs the build into an empty prefix and checks that every file is where
# the desktop looks for it, and that the installed entry and metadata validate.
#   prova_installazione.sh BUILD SORGENTE CARTELLA
set -euo pipefail
build="$1" sorgente="$2" prefisso="$3"
fallisci() { echo "FALLITO: $*" >&2; exit 1; }

rm -rf "$prefisso"
cmake --install "$build" --prefix "$prefisso" >/dev/null

voce="$prefisso/share/applications/it.ciarlino.Ciarlino.desktop"
metainfo="$prefisso/share/metainfo/it.ciarlino.Ciarlino.metainfo.xml"
for f in "$prefisso/bin/ciarlino" "$voce" "$metainfo" \
  "$prefisso/share/icons/hicolor/scalable/apps/ciarlino.svg"; do
  [ -f "$f" ] || fallisci "manca $f"
done
[ -x "$prefisso/bin/ciarlino" ] || fallisci "ciarlino non eseguibile"

# The entry starts the installed program and shows the installed icon.
grep -qx 'Exec=ciarlino' "$voce" || fallisci "Exec della voce"
grep -qx 'Icon=ciarlino' "$voce" || fallisci "Icon della voce"
desktop-file-validate "$voce" || fallisci "voce non valida"
appstreamcli validate --no-net "$metainfo" >/dev/null || fallisci "metainfo non valida"
# The metadata names the entry that is installed.
grep -q '<launchable type="desktop-id">it.ciarlino.Ciarlino.desktop</launchable>' "$metainfo" ||
  fallisci "launchable della metainfo"

# The characters' files, when the checkout has them, all of them.
if [ -d "$sorgente/resources/Personaggi" ]; then
  diff -r "$sorgente/resources/Personaggi" "$prefisso/share/ciarlino/Personaggi" >/dev/null ||
    fallisci "personaggi installati diversi"
fi
rm -rf "$prefisso"
echo "installazione: ok"
