#!/usr/bin/env bash
# A display named but not answering: the game says so on standard error and ends with code 1 instead of running
# unseen, and tries no message box on the display it could not reach. A display with no server at all (no socket)
# is told at once; one whose socket takes connections and drops them (a server resetting, or one that went bad) is
# tried a few times for about 3 s, once (not again by each part of the start-up that asks for the display).
# Usage: game_display_not_answering.sh <embercook> <content folder>
set -u

app=$1
content=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/embercook-nodisplay.XXXXXX")
fake=
cleanup() {
    [ -n "$fake" ] && kill "$fake" 2>/dev/null && wait "$fake" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; echo "--- stderr"; cat "$tmp/err.txt"; exit 1; }
# Its instance lock in a runtime folder of its own, so a game the user has open does not end it as a second copy.
mkdir -m 700 "$tmp/run"
cd "$content" || fail "cannot enter $content"

# has_server N: whether anything listens for the display :N, on its socket (abstract or file) or its TCP port.
has_server() {
    [ -e "/tmp/.X11-unix/X$1" ] && return 0
    command -v ss >/dev/null 2>&1 || return 1
    ss -xl 2>/dev/null | grep -q "@/tmp/.X11-unix/X$1 " && return 0
    ss -tln 2>/dev/null | grep -qE ":$((6000 + $1))\b"
}
# A display number with nothing there.
display=
for n in $(seq 987 1087); do
    has_server "$n" || { display=$n; break; }
done
[ -n "$display" ] || fail "no free display number between 987 and 1087"

# run_game: the game on DISPLAY=:$display; sets code and ms.
run_game() {
    local started
    started=$(date +%s%N)
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u CI DISPLAY=":$display" ZEST_AUDIO=null XDG_RUNTIME_DIR="$tmp/run" \
        XDG_DATA_HOME="$tmp" XDG_CONFIG_HOME="$tmp" XDG_CACHE_HOME="$tmp" timeout -s KILL 60 "$app" 2>"$tmp/err.txt"
    code=$?
    ms=$(( ($(date +%s%N) - started) / 1000000 ))
}
check_told() {
    [ "$code" -eq 1 ] || fail "$1: exit code $code, not 1"
    grep -q "The display cannot be opened" "$tmp/err.txt" || fail "$1: the missing display was not reported"
    grep -q "could not be shown in a box" "$tmp/err.txt" && fail "$1: a message box was tried on a display that is not there"
}

# No server: nothing to wait for. The retries alone would sleep 3 s; the start-up before the display is asked for
# took up to 1.7 s with the machine busy.
run_game
echo "no socket: ended after $ms ms with code $code: $(grep -m 1 'FATAL' "$tmp/err.txt")"
check_told "no socket"
grep -q "no X server is running on the display :$display" "$tmp/err.txt" || fail "no socket: not said so"
[ "$ms" -lt 2800 ] || fail "a display with no socket took $ms ms to be reported"

# A socket that takes each connection and closes it at once: the server could be resetting, so it is tried again.
python3 - "$display" "$tmp/connections" <<'PY' &
import socket, sys
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind("\0/tmp/.X11-unix/X" + sys.argv[1])
listener.listen(16)
open(sys.argv[2] + ".ready", "w").close()
count = 0
while True:
    connection, _ = listener.accept()
    connection.close()
    count += 1
    with open(sys.argv[2], "w") as f:
        f.write("%d\n" % count)
PY
fake=$!
for _ in $(seq 200); do [ -e "$tmp/connections.ready" ] && break; sleep 0.05; done
[ -e "$tmp/connections.ready" ] || fail "the fake display's socket did not come up"
run_game
echo "a socket that drops connections: ended after $ms ms with code $code: $(grep -m 1 'FATAL' "$tmp/err.txt")"
check_told "dropped connections"
connections=$(cat "$tmp/connections" 2>/dev/null || echo 0)
[ "$connections" -ge 3 ] || fail "the display was tried only $connections times"
# The tries take about 3 s of waiting, once; made again by each caller they took four times as long (the waits
# are sleeps, so a busy machine does not stretch them much).
[ "$ms" -lt 8000 ] || fail "the display that drops connections took $ms ms to be reported"
echo "PASSED ($connections connections tried)"
