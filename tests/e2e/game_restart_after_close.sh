#!/usr/bin/env bash
# The real game closed with Alt+F4 and started again while the closed one is still saving and ending: the new start
# opens its window every time. The closing run is held at its very last step (letting go of its instance lock, kept
# back for a while by strace) and the new start comes meanwhile; before that, a new start right after the key.
# Usage: game_restart_after_close.sh <embercook> <content folder>. Exits 77 without Xvfb or strace, or where
# strace may not trace.
set -u

app=$1
content=$2
shots=
limit=60
name=restart-after-close
command -v Xvfb >/dev/null 2>&1 || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
command -v strace >/dev/null 2>&1 || { echo "SKIPPED: strace is not installed"; exit 77; }
strace -qq -o /dev/null true 2>/dev/null || { echo "SKIPPED: strace cannot trace here"; exit 77; }

# shellcheck source=game_lib.sh
DISPLAY=${DISPLAY:-:0} . "$(dirname "$0")/game_lib.sh" # (its own display is set below)
own_servers
start_own_server
cd "$content" || fail "cannot enter $content"
lock=$XDG_RUNTIME_DIR/zest/Ember_CookMutex.lock

# close_with_alt_f4: Alt+F4 on the game's window. xdotool presses into the focused window through the server's
# test keyboard but sends the releases of a window that has gone as plain events, which leaves the keys held on the
# server, where the next window would take them for a new press: they are let go here as they were pressed.
close_with_alt_f4() {
    key alt+F4
    x keyup alt F4 || fail "xdotool could not let go of Alt+F4"
}

# A new start right after the key, and one while the closed run is kept at its last step. The closed run lets go of
# its lock after 3 s there.
for held in 0 3000000; do
    first=()
    if [ "$held" -gt 0 ]; then
        # Every removal of the lock file waits before it is made; the lock is let go of just after it.
        first=(strace -f -qq -o /dev/null -P "$lock" -e trace=unlink,unlinkat -e "inject=unlink,unlinkat:delay_enter=$held")
        # The leak checker cannot work in a traced process and would end the closed run with 1.
        first=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "${first[@]}")
    fi
    : >"$tmp/err.txt"
    "${first[@]}" "$app" >>"$tmp/out.txt" 2>>"$tmp/err.txt" &
    outer=$!
    # Under strace the game is strace's child: the window carries the game's own pid.
    game=$outer
    if [ "$held" -gt 0 ]; then
        game=
        for _ in $(seq $((limit * 10))); do
            game=$(pgrep -P "$outer" | head -n 1)
            [ -n "$game" ] && break
            sleep 0.1
        done
        [ -n "$game" ] || fail "the game did not start under strace"
    fi
    pid=$game
    wid=
    for _ in $(seq $((limit * 5))); do
        wid=$(x search --all --onlyvisible --pid "$pid" --name '^Ember Cook$' 2>/dev/null | head -n 1)
        [ -n "$wid" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the first start ended before it opened a window"
        sleep 0.2
    done
    [ -n "$wid" ] || fail "the first start opened no window within $limit s"
    close_with_alt_f4
    if [ "$held" -gt 0 ]; then
        # The closing run is at its last step once it no longer shows its window but still holds the lock.
        for _ in $(seq $((limit * 10))); do
            x search --all --onlyvisible --pid "$pid" --name '^Ember Cook$' >/dev/null 2>&1 || break
            sleep 0.1
        done
        flock -n "$lock" true 2>/dev/null && fail "the closed run let go of its lock before it was held back"
    fi
    closing=$pid
    closed_at=$(date +%s%N)
    start_game
    kill -0 "$closing" 2>/dev/null && state="still running" || state="ended"
    echo "held ${held} us: the new start opened its window; the closed run had $state by then"
    second=$pid
    close_with_alt_f4
    for _ in $(seq 200); do kill -0 "$second" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$second" 2>/dev/null && fail "the new start did not end after Alt+F4"
    wait "$second" || fail "the new start ended with $? after Alt+F4"
    pid=
    wait "$outer" || fail "the closed run ended with $?"
    echo "the closed run ended $(( ($(date +%s%N) - closed_at) / 1000000 )) ms after its Alt+F4"
    [ -z "$(find "$XDG_RUNTIME_DIR" -type f)" ] || fail "left behind: $(find "$XDG_RUNTIME_DIR" -type f)"
done
echo "PASSED"
