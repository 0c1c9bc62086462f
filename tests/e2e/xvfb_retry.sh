#!/usr/bin/env bash
# A private virtual X server that another one beats to its display number (both started at the same moment on a
# machine running other X servers) ends at once saying "server already running": tools/with_display.sh and the
# game tests' own servers start it again instead of failing the run. An Xvfb that stands in for the real one fails
# its first start(s) as that server does, then runs the real one. One that never starts is given up after five tries.
# The server that serves does not reset when its last client leaves.
# Usage: xvfb_retry.sh <embercook> <content folder>. Exits 77 without Xvfb.
set -u

app=$1
content=$2
shots=
limit=60
name=xvfb-retry
real=$(command -v Xvfb) || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=game_lib.sh
DISPLAY=${DISPLAY:-:0} . "$here/game_lib.sh" # (its own display is set below)
own_servers

# stand_in N: an Xvfb first on the PATH that fails its first N starts (N "all": every one); $tmp/starts counts them.
mkdir -p "$tmp/bin"
stand_in() {
    : >"$tmp/starts"
    cat >"$tmp/bin/Xvfb" <<STANDIN
#!/bin/sh
echo start >>"$tmp/starts"
if [ "$1" = all ] || [ "\$(wc -l <"$tmp/starts")" -le "$1" ]; then
    echo "_XSERVTransMakeAllCOTSServerListeners: server already running" >&2
    echo "(EE) Fatal server error: Cannot establish any listening sockets" >&2
    exit 1
fi
exec "$real" "\$@"
STANDIN
    chmod +x "$tmp/bin/Xvfb"
}
starts() { wc -l <"$tmp/starts"; }

# with_display.sh: the command runs on the server of the second start, and its code is the script's.
stand_in 1
PATH="$tmp/bin:$PATH" "$here/../../tools/with_display.sh" 1024x768 \
    sh -c 'timeout 10 xwininfo -root | grep -q "Width: 1024" && exit 7' 2>"$tmp/err.txt"
code=$?
[ "$code" -eq 7 ] || { cat "$tmp/err.txt"; fail "with_display: exit code $code, not the command's 7"; }
[ "$(starts)" -eq 2 ] || fail "with_display: $(starts) starts, not 2"
grep -q "try 1 of 5" "$tmp/err.txt" || { cat "$tmp/err.txt"; fail "with_display: the failed start was not told"; }
echo "with_display: started again after a server that failed, and ran the command there"

# The game tests' own server: two failed starts, then one that serves.
stand_in 2
PATH="$tmp/bin:$PATH" start_own_server 2>"$tmp/err.txt"
[ "$(starts)" -eq 3 ] || fail "own server: $(starts) starts, not 3"
timeout 10 xwininfo -root | grep -q "Width: 1024" || fail "own server: the server of $DISPLAY does not answer"
echo "own server: $DISPLAY after $(starts) starts"
# A server that resets drops a program connecting at that moment (a game starting, the program showing its box) while
# a test's window tools come and go. A reset also empties the root window: a property set there by a client that
# then leaves is gone for the next one.
timeout 10 xprop -root -f EMBERCOOK_MARK 8s -set EMBERCOOK_MARK kept || fail "own server: xprop could not set a property"
timeout 10 xprop -root EMBERCOOK_MARK | grep -qF '"kept"' ||
    fail "own server: it reset when its last client left (a root property set before is gone)"
echo "own server: still as it was after its last client left"
end_own_server

# A server that never starts: with_display gives up after five tries, with code 1 and without running the command.
stand_in all
PATH="$tmp/bin:$PATH" "$here/../../tools/with_display.sh" 1024x768 touch "$tmp/ran" 2>"$tmp/err.txt"
code=$?
[ "$code" -eq 1 ] || fail "with_display without a server: exit code $code, not 1"
[ "$(starts)" -eq 5 ] || fail "with_display without a server: $(starts) starts, not 5"
[ ! -e "$tmp/ran" ] || fail "with_display without a server: the command ran"
echo "with_display: gave up after five failed starts"
echo "PASSED"
