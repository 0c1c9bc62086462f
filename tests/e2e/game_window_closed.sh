#!/usr/bin/env bash
# The real game's window destroyed from outside (a window manager's or a tool's forced close, here xdotool's
# windowclose): the game leaves as after a close request, with exit code 0, its settings saved, the demo it records
# written and its instance lock let go of (the runtime folder is empty), under both ways of presenting.
# Usage: game_window_closed.sh <embercook> <content folder>. Exits 77 without Xvfb or the window tools.
set -u

app=$1
content=$2
shots=
limit=60
name=window-closed
command -v Xvfb >/dev/null 2>&1 || { echo "SKIPPED: Xvfb is not installed"; exit 77; }

# shellcheck source=game_lib.sh
DISPLAY=${DISPLAY:-:0} . "$(dirname "$0")/game_lib.sh" # (its own display is set below)
own_servers
cd "$content" || fail "cannot enter $content"

for renderer in software accelerated; do
    start_own_server
    export ZEST_RENDERER=$renderer
    rm -rf "$XDG_CONFIG_HOME"
    : >"$tmp/err.txt"

    start_game -record "-demofile=$tmp/$renderer.dmo"
    x windowclose "$wid" || fail "$renderer: xdotool could not destroy the window"
    closed=$(date +%s%N)
    # A present or an event names the window within a second; the close then runs as any other.
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && { stall_report; fail "$renderer: still running 10 s after its window was destroyed"; }
    wait "$pid"
    code=$?
    pid=
    echo "$renderer: ended $(( ($(date +%s%N) - closed) / 1000000 )) ms after its window was destroyed, exit code $code"
    [ "$code" -eq 0 ] || { cat "$tmp/err.txt"; fail "$renderer: exit code $code after its window was destroyed"; }
    ! grep -q "X Error" "$tmp/err.txt" || { cat "$tmp/err.txt"; fail "$renderer: an X error was reported"; }
    grep -q '"InProgress" = int:0' "$XDG_CONFIG_HOME"/*/*/settings.ini 2>/dev/null ||
        fail "$renderer: the settings were not saved"
    [ -s "$tmp/$renderer.dmo" ] || fail "$renderer: the demo being recorded was not saved"
    [ -z "$(find "$XDG_RUNTIME_DIR" -type f)" ] ||
        fail "$renderer: left behind in the runtime folder: $(find "$XDG_RUNTIME_DIR" -type f)"
    kill -9 "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
done
echo "PASSED"
