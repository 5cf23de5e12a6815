#!/usr/bin/env bash
# Records, as JSON lines (busctl monitor --json=short), a short session of real
# notification traffic on a private headless desktop: notify-send with markup and
# a desktop-entry hint, gdbus without an app name, a replacement, a close, a
# timeout, a call with a wrong signature, GTK notifications (against the test
# stand-in for GNOME Shell) and the daemon going away. The recording is the
# fixture tests/data/bus/sessione-<daemon>.jsonl of the decoding tests.
#   scripts/desktop/registra-sessione.sh DEMONE SERVIZIO_GTK USCITA.jsonl
# On a real GNOME or KDE desktop the same traffic is recorded with:
#   busctl --user monitor --json=short > sessione.jsonl
set -euo pipefail
qui="$(cd "$(dirname "$0")" && pwd)"
demone="$1" servizio_gtk="$2" uscita="$3"
cartella="$(mktemp -d "${TMPDIR:-/tmp}/ciarlino-registra-XXXXXX")"
"$qui/../desktop-headless.sh" avvia "$cartella" "$demone"
trap '"$qui/../desktop-headless.sh" ferma "$cartella"; rm -rf "$cartella"' EXIT
# shellcheck disable=SC1091
. "$cartella/ambiente"

notifica() { # app replaces_id titolo corpo hints timeout
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method org.freedesktop.Notifications.Notify -- "$1" "$2" "" "$3" "$4" "[]" "$5" "$6" |
    sed -E 's/.*uint32 ([0-9]+).*/\1/'
}

"$servizio_gtk" >"$cartella/gtk.log" 2>&1 &
gtk=$!
busctl --address="$DBUS_SESSION_BUS_ADDRESS" monitor --json=short >"$cartella/sessione.jsonl" 2>/dev/null &
monitor=$!
sleep 0.5

notify-send -a Messaggi -h string:desktop-entry:org.example.Messaggi Tizio '<b>Ciao</b> &amp; 1 < 2'
id=$(notifica "" 0 Tizio Ciao "{'urgency': <byte 1>}" -1)
notifica Messaggi "$id" Tizio 'Come stai?' '{}' -1 >/dev/null
gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
  --method org.freedesktop.Notifications.CloseNotification "$id" >/dev/null
notifica Breve 0 'Scade presto' 'fra un secondo' '{}' 1000 >/dev/null
dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
  org.freedesktop.Notifications.Notify string:Sbagliata string:firma >/dev/null 2>&1 || true
gdbus call --session --dest org.gtk.Notifications --object-path /org/gtk/Notifications \
  --method org.gtk.Notifications.AddNotification -- org.example.Posta n1 "{'title': <'Posta'>, 'body': <'Nuovo messaggio'>}" >/dev/null
gdbus call --session --dest org.gtk.Notifications --object-path /org/gtk/Notifications \
  --method org.gtk.Notifications.RemoveNotification -- org.example.Posta n1 >/dev/null
notifica Messaggi 0 Resta 'fino alla fine' '{}' 0 >/dev/null
sleep 2
"$qui/../desktop-headless.sh" ferma-demone "$cartella"
sleep 0.5
kill "$monitor" "$gtk"
wait "$monitor" "$gtk" 2>/dev/null || true
cp "$cartella/sessione.jsonl" "$uscita"
