# Starting a virtual X server of one's own, shared by tools/with_display.sh and the tests that run the game on
# servers of their own. Needs bash; sourced, not run.
#
# start_xvfb FOLDER WIDTHxHEIGHT [Xvfb options]: a fresh Xvfb at that size (24 bits) on a display number it picks
# itself (-displayfd), its number and log in FOLDER; sets xvfb_pid and xvfb_number. A server that another one,
# starting at the same moment, beats to the number it settled on ends at once ("server already running"): on a
# machine running other X servers that happens now and then, so a server that ends, or names no display within
# 10 s, is ended and started again, up to five times. Returns 1 when none started, each try's log on standard error.
# -noreset always: the server would otherwise reset whenever its last client leaves, dropping a program that is
# connecting at that moment (a game starting, or the dialog program showing a box, while a test's xwininfo or xdotool
# comes and goes), and that program then ends as if no display could be had.
start_xvfb() {
    local folder=$1 size=$2 attempt
    shift 2
    xvfb_pid=
    xvfb_number=
    for attempt in 1 2 3 4 5; do
        rm -f "$folder/number"
        Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$folder/number" >"$folder/log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 200); do
            [ -s "$folder/number" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        xvfb_number=$(head -n 1 "$folder/number" 2>/dev/null)
        [ -n "$xvfb_number" ] && return 0
        kill -9 "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
        echo "The virtual X server did not start (try $attempt of 5); it said:" >&2
        cat "$folder/log" >&2
    done
    return 1
}
