#!/usr/bin/env bash
# The real game on an X server of its own, the server killed under it: the game must end at once with its message
# and a non-zero exit code, having saved its settings and the demo it records and let go of its instance lock (the
# runtime folder is empty). Also when the server goes while the game writes to it (a write, not a read, meets the
# end first).
# Usage: game_display_lost.sh <embercook> <content folder>. Exits 77 without Xvfb or the window tools.
set -u

app=$1
content=$2
shots=
limit=60
name=display-lost
command -v Xvfb >/dev/null 2>&1 || { echo "SKIPPED: Xvfb is not installed"; exit 77; }

# shellcheck source=game_lib.sh
DISPLAY=${DISPLAY:-:0} . "$(dirname "$0")/game_lib.sh" # (its own display is set below)
own_servers
cd "$content" || fail "cannot enter $content"

# Both ways of presenting: into the window's own surface, and through a renderer.
for renderer in software accelerated; do
    start_own_server
    export ZEST_RENDERER=$renderer
    rm -rf "$XDG_CONFIG_HOME"
    : >"$tmp/err.txt"

    # The window is shown once start-up is over: the game is then drawing and talking to the server.
    start_game -record "-demofile=$tmp/$renderer.dmo"
    kill -9 "$server"
    killed=$(date +%s%N)
    # It ends within a tenth of a second or so; the bound leaves room for the settings' flush to disk on a busy
    # machine.
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && { cat "$tmp/err.txt"; fail "$renderer: still running 5 s after losing its server"; }
    wait "$pid"
    code=$?
    pid=
    wait "$server" 2>/dev/null
    server=
    echo "$renderer: ended $(( ($(date +%s%N) - killed) / 1000000 )) ms after the server, exit code $code"
    [ "$code" -ne 0 ] || fail "$renderer: exit code 0 after losing the display"
    grep -q "The connection to the display $DISPLAY was lost" "$tmp/err.txt" ||
        { cat "$tmp/err.txt"; fail "$renderer: no message about the lost display"; }
    grep -q '"InProgress" = int:0' "$XDG_CONFIG_HOME"/*/*/settings.ini 2>/dev/null ||
        fail "$renderer: the settings were not saved"
    [ -s "$tmp/$renderer.dmo" ] || fail "$renderer: the demo being recorded was not saved"
    [ -z "$(find "$XDG_RUNTIME_DIR" -type f)" ] ||
        fail "$renderer: left behind in the runtime folder: $(find "$XDG_RUNTIME_DIR" -type f)"
done

# check_ended WHAT: the game ended with the lost display's message and code 1, its settings saved, nothing left.
check_ended() {
    local code
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && { cat "$tmp/err.txt"; fail "$1: still running 5 s after losing its server"; }
    wait "$pid"
    code=$?
    pid=
    echo "$1: exit code $code; said: $(tr '\n' '|' <"$tmp/err.txt")"
    [ "$code" -eq 1 ] || fail "$1: exit code $code, not 1 (141 is death by SIGPIPE, with nothing said or saved)"
    grep -q "The connection to the display $DISPLAY was lost" "$tmp/err.txt" ||
        { cat "$tmp/err.txt"; fail "$1: no message about the lost display"; }
    grep -q '"InProgress" = int:0' "$XDG_CONFIG_HOME"/*/*/settings.ini 2>/dev/null || fail "$1: the settings were not saved"
    [ -z "$(find "$XDG_RUNTIME_DIR" -type f)" ] ||
        fail "$1: left behind in the runtime folder: $(find "$XDG_RUNTIME_DIR" -type f)"
}

# A server that goes while the game writes to it: the write fails before any read sees the end. Written to a
# connection whose other end has gone, a write raises SIGPIPE, which ends a process that does not ignore it without
# a word (code 141). Here the connection goes through a relay that, on a signal, stops reading what the game sends
# (its writes then fail at once) while still passing on what the server sends, so the game keeps drawing and
# writes next, as it does when the server dies during a frame.
unset ZEST_RENDERER
start_own_server
real=$DISPLAY
relay=
for n in $(seq 900 999); do
    [ -e "/tmp/.X11-unix/X$n" ] || ss -xl 2>/dev/null | grep -q "@/tmp/.X11-unix/X$n " || { relay=$n; break; }
done
[ -n "$relay" ] || fail "no free display number for the relay"
python3 - "$relay" "${real#:}" "$tmp/relay" <<'PY' &
import os, select, signal, socket, sys
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind("\0/tmp/.X11-unix/X" + sys.argv[1])
listener.listen(8)
stopped = False
def stop(*_):
    global stopped
    stopped = True
signal.signal(signal.SIGUSR1, stop)
open(sys.argv[3] + ".ready", "w").close()
pairs = {}
while True:
    if stopped and not os.path.exists(sys.argv[3] + ".stopped"):
        for client in [c for c in pairs if pairs[c][1]]:
            client.shutdown(socket.SHUT_RD)
        open(sys.argv[3] + ".stopped", "w").close()
    watched = [s for s in pairs if not (stopped and pairs[s][1])]
    ready, _, _ = select.select([listener] + watched, [], [], 0.05)
    for sock in ready:
        if sock is listener:
            client, _ = listener.accept()
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect("\0/tmp/.X11-unix/X" + sys.argv[2])
            pairs[client] = (server, True)
            pairs[server] = (client, False)
            continue
        other, from_client = pairs[sock]
        if from_client and stopped:
            continue
        try:
            data = sock.recv(65536)
        except OSError:
            data = b""
        if not data:
            del pairs[sock]
            continue
        try:
            other.sendall(data)
        except OSError:
            pass
PY
relay_pid=$!
for _ in $(seq 200); do [ -e "$tmp/relay.ready" ] && break; sleep 0.05; done
[ -e "$tmp/relay.ready" ] || fail "the relay did not start"
rm -rf "$XDG_CONFIG_HOME"
: >"$tmp/err.txt"
export DISPLAY=:$relay
start_game
# Ignoring SIGPIPE is what makes a failed write an error the connection's handler sees.
ignored=$(awk '/^SigIgn:/ {print $2}' "/proc/$pid/status")
(( (0x$ignored >> 12) & 1 )) || fail "the game does not ignore SIGPIPE (ignored signals: $ignored)"
kill -USR1 "$relay_pid"
# The pointer moved over the window, so the game draws even on a still screen.
for i in $(seq 20); do
    [ -e "$tmp/relay.stopped" ] || { sleep 0.05; continue; }
    DISPLAY=$real x mousemove --window "$wid" $((200 + i * 10)) 300 >/dev/null 2>&1
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
check_ended "a write first"
kill "$relay_pid" 2>/dev/null
wait "$relay_pid" 2>/dev/null
export DISPLAY=$real
echo "PASSED"
