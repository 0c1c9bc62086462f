#!/usr/bin/env bash
# The real game's start-up errors that show a box (a folder it cannot change to, a demo it cannot read or cannot
# write, a damaged main.pak in the current folder), each ended by SIGTERM while its box is open, as a session
# manager or a timeout ends a program: the box goes and the game ends as the box's OK ends it (exit code 1, the
# error on standard error), within seconds. The game runs on an X server of its own, where nothing else is named
# like its box. With no display it can open, the box is not shown and standard error says so.
# Usage: game_error_box.sh <embercook> <content folder>. Exits 77 without Xvfb or the window tools.
set -u

app=$1
content=$2
shots=
limit=60
name=error-box
command -v Xvfb >/dev/null 2>&1 || { echo "SKIPPED: Xvfb is not installed"; exit 77; }

# shellcheck source=game_lib.sh
DISPLAY=${DISPLAY:-:0} . "$(dirname "$0")/game_lib.sh" # (its own display is set below)
own_servers
start_own_server
# Boxes are shown only where someone can answer them: not in a run that says it is unattended.
unset CI ZEST_VIDEO

# The box's window: a top-level window of that name (the error's caption).
box() { timeout 10 xwininfo -root -children 2>/dev/null | grep -m 1 '"FATAL ERROR"'; }

mkdir -p "$tmp/damaged"
head -c 65536 /dev/zero | tr '\0' 'x' >"$tmp/damaged/main.pak"

# Each case: its name, the folder it starts in, what standard error must say, and the arguments.
while IFS='|' read -r case folder words arguments; do
    cd "$folder" || fail "cannot enter $folder"
    : >"$tmp/err.txt"
    # shellcheck disable=SC2086
    "$app" $arguments >"$tmp/out.txt" 2>"$tmp/err.txt" &
    pid=$!
    shown=
    for _ in $(seq $((limit * 5))); do
        shown=$(box)
        [ -n "$shown" ] && break
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            fail "$case: ended before its box showed (exit code $?)"
        fi
        sleep 0.2
    done
    [ -n "$shown" ] || { stall_report; fail "$case: no box within $limit s"; }
    kill -TERM "$pid"
    asked=$(date +%s%N)
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && { stall_report; fail "$case: still running 10 s after SIGTERM with its box open"; }
    wait "$pid"
    code=$?
    pid=
    echo "$case: ended $(( ($(date +%s%N) - asked) / 1000000 )) ms after SIGTERM, exit code $code"
    [ "$code" -eq 1 ] || { cat "$tmp/err.txt"; fail "$case: exit code $code, not 1 as after OK"; }
    grep -qF "$words" "$tmp/err.txt" || { cat "$tmp/err.txt"; fail "$case: no \"$words\" on standard error"; }
    # The box's window goes with the process that showed it.
    for _ in $(seq 100); do [ -z "$(box)" ] && break; sleep 0.1; done
    [ -z "$(box)" ] || fail "$case: the box is still on the screen after the game ended"
done <<CASES
no such folder|$content|Cannot change to the folder $tmp/none|-changedir=$tmp/none
no demo to play|$content|Demo file not found: $tmp/none.dmo|-play -demofile=$tmp/none.dmo
demo cannot be written|$content|Cannot record the demo: $tmp/none/game.dmo|-record -demofile=$tmp/none/game.dmo
damaged main.pak|$tmp/damaged|main.pak in the folder $tmp/damaged|
CASES

# A box that cannot be shown (a display nobody can open) still ends the game as its OK would, and standard error
# says why there was no box: an error that went by unseen is not taken for one that was read.
cd "$content" || fail "cannot enter $content"
words="Cannot record the demo: $tmp/none/game.dmo"
env -u WAYLAND_DISPLAY DISPLAY=no-such-display timeout "$limit" "$app" -record "-demofile=$tmp/none/game.dmo" \
    >"$tmp/out.txt" 2>"$tmp/err.txt"
code=$?
echo "no display to show it on: exit code $code"
[ "$code" -eq 1 ] || fail "no display to show it on: exit code $code, not 1"
grep -qF "$words" "$tmp/err.txt" || fail "no display to show it on: no \"$words\" on standard error"
grep -q "^FATAL ERROR: This message could not be shown in a box: ." "$tmp/err.txt" ||
    fail "no display to show it on: standard error does not say that the box could not be shown"
echo "PASSED"
