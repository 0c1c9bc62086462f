#!/usr/bin/env bash
# A display named but not answering (no server there): the game says so on standard error and ends with code 1
# instead of running unseen, soon (the short retry for a server that is resetting is made once, not again by each
# part of the start-up that asks for the display), and tries no message box on the display it could not reach.
# Usage: game_display_not_answering.sh <embercook> <content folder>
set -u

app=$1
content=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/embercook-nodisplay.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*"; echo "--- stderr"; cat "$tmp/err.txt"; exit 1; }
# Its instance lock in a runtime folder of its own, so a game the user has open does not end it as a second copy.
mkdir -m 700 "$tmp/run"
cd "$content" || fail "cannot enter $content"

started=$(date +%s%N)
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u CI DISPLAY=:987 ZEST_AUDIO=null XDG_RUNTIME_DIR="$tmp/run" \
    XDG_DATA_HOME="$tmp" XDG_CONFIG_HOME="$tmp" XDG_CACHE_HOME="$tmp" timeout -s KILL 60 "$app" 2>"$tmp/err.txt"
code=$?
ms=$(( ($(date +%s%N) - started) / 1000000 ))
echo "ended after $ms ms with code $code: $(grep -m 1 'FATAL' "$tmp/err.txt")"
[ "$code" -eq 1 ] || fail "exit code $code, not 1"
grep -q "The display cannot be opened" "$tmp/err.txt" || fail "the missing display was not reported"
grep -q "could not be shown in a box" "$tmp/err.txt" && fail "a message box was tried on a display that is not there"
# The tries take about 3 s of waiting, once; made again by each caller they took four times as long (the waits
# are sleeps, so a busy machine does not stretch them much).
[ "$ms" -lt 8000 ] || fail "the missing display took $ms ms to be reported"
echo "PASSED"
