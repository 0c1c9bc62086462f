#!/usr/bin/env bash
# Measures the real game, and with --peers other match-3 games, under private Xvfb servers at 800x600: time to the
# first window, to the first screen that takes input and to the answer to the first click, processor use on the
# idle title and in a day played by clicks, peak and proportional memory.
# Usage: tools/measure_game.sh [--peers] [embercook] [content folder]
#   --peers       also measures gweled and jag (installed with apt-get when missing; monsterz too when installed
#                 or when MEASURE_PEERS names it), one program after the other in each round (each round
#                 starting with the next program), under identical steps, and prints one table of medians, each
#                 with the spread of the rounds (min-max), and each figure's ratio to the best peer, with the
#                 spread of the ratios taken in each round (the rounds both finished). The idle
#                 title is measured twice for the game: with its music on, as it starts (beside the peers that
#                 play music, gweled and monsterz), and with the music silenced in its options (row "music
#                 silenced", a start of its own with the music volume 0 in its settings file, beside jag, which
#                 plays none).
#   MEASURE_RUNS (3) rounds, MEASURE_SECONDS (30) seconds per sample; MEASURE_PEERS ("gweled jag") the peers.
#   MEASURE_SEED (1) seeds the day: the game starts with it as ZEST_RANDOM_SEED (a build that does not read the
#   switch draws from its clock as before), and the clicks of the played sample, the same cells at the same
#   pace for every program, follow it in every round, so that the rounds compare like with like; empty for a day
#   and clicks drawn afresh in each round.
#   MEASURE_BEFORE="PROGRAM CONTENT" measures another build of the game in the same rounds (row "before").
#   MEASURE_VARIANTS ("dialog dialog_full accelerated") adds rows of the idle title alone, for the game and the build
#   beside it: the first start's "New cook" dialog in a window and full screen on a 1024x768 screen, and the title
#   with ZEST_RENDERER=accelerated; empty for none.
#   MEASURE_PHASES lists the game's samples (default "title played"; "level" adds the day left untouched);
#   MEASURE_MUSIC sets the game's music in its settings: unset or "on" at volume 85, "0" at volume 0, "muted"
#   muted (the sound effects too), for the game and the build measured beside it alike;
#   MEASURE_PERF=FILE records a profile of each program during each sample (perf record, call graphs), in
#   FILE.<program>.<sample>, at MEASURE_PERF_HZ (499) samples a second; MEASURE_SHOTS=DIR keeps a screenshot
#   of the window at the end of each sample there.
# The figures, the same for every program:
#   first window        from the start to the map event of the program's first top-level window (found by the
#                       process that owns it, not by its name);
#   first input         to the first screen that takes input: the game's loading screen with its continue link,
#                       gweled's welcome page, jag's menu, monsterz's menu;
#   first click answered  first input plus the time from the first click to the first picture of its answer: the
#                       game's continue link (the title), gweled's Endless (its board), jag's New Game (its options
#                       page), monsterz's New Game (its game-type page). The game's first click is the way to its
#                       title, a peer's the way into a game (after the idle sample);
#   processor and memory  over the program's whole process tree: the scheduler's run time of its threads (user
#                       plus system time in clock ticks when a thread ended during the sample), the sum of the peak
#                       resident sizes (VmHWM) and of the proportional sizes (Pss) at the end.
# Each run has an X server of its own, started as tools/xvfb_lib.sh starts one (again when another server took
# its number). Screens are watched by one small X client per run (tools/xprobe.py) that polls a pixel every 2 ms
# and makes the clicks, not by a process per look. Every program gets the same sound setting: SDL's dummy driver
# (SDL still mixes in real time), and ALSA's null device for a program that opens ALSA itself (SDL's own ALSA null
# device spins), and the same PATH, the system's. A program that fails in a round is reported and left out of that
# round; the others and the rounds already measured stay. Not part of the test run: it takes minutes.
set -u

peers=
while [ $# -gt 0 ]; do
    case $1 in
    --peers) peers=${MEASURE_PEERS:-gweled jag} ;;
    -h | --help)
        sed -n '2,47p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) break ;;
    esac
    shift
done

root=$(cd "$(dirname "$0")/.." && pwd)
app=$(realpath "${1:-$root/build/release/game/embercook}")
content=$(realpath "${2:-$root/content}")
runs=${MEASURE_RUNS:-3}
seconds=${MEASURE_SECONDS:-30}
seed=${MEASURE_SEED-1}
case $seed in '' | *[!0-9]*) [ -z "$seed" ] || { echo "MEASURE_SEED: not a whole number: $seed"; exit 2; } ;; esac
phases=${MEASURE_PHASES:-title played}
ticks=$(getconf CLK_TCK)
probe=$root/tools/xprobe.py
# shellcheck source=xvfb_lib.sh
. "$root/tools/xvfb_lib.sh"
# shellcheck source=median_lib.sh
. "$root/tools/median_lib.sh"
# Every program, the game and the peers alike, finds its helpers (python3 for monsterz) on the system's PATH.
system_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/local/games:/usr/games
before_app= before_content=
if [ -n "${MEASURE_BEFORE:-}" ]; then
    read -r before_app before_content <<<"$MEASURE_BEFORE"
    before_app=$(realpath "$before_app")
    before_content=$(realpath "${before_content:-$content}")
    [ -x "$before_app" ] && [ -f "$before_content/main.pak" ] || { echo "MEASURE_BEFORE: no program or main.pak"; exit 2; }
fi

command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 2; }
PATH=$system_path command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed"; exit 2; }
[ -f /usr/lib/x86_64-linux-gnu/libXtst.so.6 ] || ls /usr/lib/*/libXtst.so.6 >/dev/null 2>&1 ||
    { echo "libXtst (package libxtst6) is needed for the clicks"; exit 2; }
[ -x "$app" ] || { echo "no program at $app"; exit 2; }
[ -f "$content/main.pak" ] || { echo "no main.pak in $content"; exit 2; }
# The tunes are not in the pack: a content folder without them measures a title with no music playing.
[ -d "$content/music" ] || echo "warning: no music folder in $content, the game's title plays no music"

# The peers are ordinary packages of the system: installed when asked for and missing.
peer_binary() { echo "/usr/games/$1"; }
missing=
for peer in $peers; do [ -x "$(peer_binary "$peer")" ] || missing="$missing $peer"; done
if [ -n "$missing" ]; then
    echo "installing$missing"
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing >/dev/null ||
            { apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing >/dev/null; }
    else
        sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing >/dev/null
    fi
    installed=
    for peer in $peers; do
        if [ -x "$(peer_binary "$peer")" ]; then installed="$installed $peer"; else echo "could not install $peer"; fi
    done
    peers=${installed# }
fi

results=$(mktemp -d "${TMPDIR:-/tmp}/embercook-measure.XXXXXX")
trap 'rm -rf "$results"' EXIT
# ALSA's null device for the programs that open ALSA directly (gweled's module player does).
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$results/asound.conf"

ms_now() { echo $(($(date +%s%N) / 1000000)); }
# tree PID: the process and every process under it.
tree() {
    ps -e -o pid= -o ppid= | awk -v root="$1" '{ parent[$1] = $2 }
        END {
            keep[root] = 1
            for (changed = 1; changed;) {
                changed = 0
                for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; changed = 1 }
            }
            for (p in keep) print p
        }'
}
# cpu_ticks PID: user plus system time of the process tree (all threads, ended ones too) so far, in clock ticks.
cpu_ticks() {
    local total=0 p
    for p in $(tree "$1"); do
        total=$((total + $(awk '{ line = $0; sub(/.*\) /, "", line); split(line, f, " "); print f[12] + f[13] }' \
            "/proc/$p/stat" 2>/dev/null || echo 0)))
    done
    echo "$total"
}
# cpu_now PID: "TICKS NS TIDS": cpu_ticks, the scheduler's run time of the tree's live threads in nanoseconds, and
# those threads (tid list joined by commas). An idle program runs a few ticks in a sample, so ticks alone would put
# the figure in steps of a third of its size; the run time is exact, but only for the threads alive at both ends.
cpu_now() {
    local ns=0 tids= p t v
    for p in $(tree "$1"); do
        for t in /proc/$p/task/*; do
            read -r v _ 2>/dev/null <"$t/schedstat" || continue
            ns=$((ns + v))
            tids="$tids,${t##*/}"
        done
    done
    echo "$(cpu_ticks "$1") $ns ${tids:-,}"
}
# cpu_share START END NANOSECONDS: % of one core between two cpu_now readings over that wall time: from the run
# times when every thread alive at the start still runs at the end (a thread that ended took its time with it), else
# from the ticks.
cpu_share() {
    local t0 n0 s0 t1 n1 s1 tid
    read -r t0 n0 s0 <<<"$1"
    read -r t1 n1 s1 <<<"$2"
    for tid in ${s0//,/ }; do
        case "$s1," in *",$tid,"*) ;; *)
            awk -v a="$t0" -v b="$t1" -v t="$3" -v k="$ticks" 'BEGIN { printf "%.3f\n", (b - a) / k * 1e11 / t }'
            return
            ;;
        esac
    done
    awk -v a="$n0" -v b="$n1" -v t="$3" 'BEGIN { printf "%.3f\n", (b - a) * 100 / t }'
}
# tree_memory PID KEY FILE: the sum over the process tree of one figure (kB) of /proc/PID/FILE, in MB.
tree_memory() {
    local p
    for p in $(tree "$1"); do awk -v key="$2:" '$1 == key { print $2 }' "/proc/$p/$3" 2>/dev/null; done |
        awk '{ s += $1 } END { printf "%.1f\n", s / 1024 }'
}

# What differs between the programs, one set of variables and functions each: how to start it; its first screen
# that takes input (a pixel: X Y R G B); its first click (X Y) and the pixel of the answer ("until" a colour shows
# or "gone" when one leaves); whether that click is made at once (the game: its way to the title) or after the idle
# sample (the peers: their way into a game); how to reach a day in play from there; where its board is (left top
# width height and the size of a cell) for the clicks.
game_start() { seeded && cd "$content" && exec "$app"; }
before_start() { seeded && cd "$before_content" && exec "$before_app"; }
# seeded: the day's seed, when there is one, in the environment of the program started from this subshell.
seeded() { [ -z "$seed" ] || export ZEST_RANDOM_SEED=$seed; }
game_input="290 444 255 255 255"
game_click="400 444"
game_answer="until 760 150 44 54 50"
game_click_now=1
game_day() {
    # Play, then continue the day in progress.
    click 598 122
    until_shows "the question whether to continue the day" 345 330 247 141 48 || return 1
    # The question slides in: a click before it settles misses its button, so it is clicked again until the day
    # shows.
    sleep 1
    for _ in 1 2 3; do
        click 400 330
        look until 770 554 247 139 47 5000 && return 0
    done
    until_shows "the day" 770 554 247 139 47
}
game_board="300 180 300 280 49"
game_check() { shows 770 554 247 139 47 || echo "note: the day had ended"; }
game_home() {
    # A cook at day 2 with hints off (the layout game_between_days.sh writes), so Play leads into a day at once; none
    # for a first start (the rows of the "New cook" dialog).
    mkdir -p "$XDG_DATA_HOME/Quillbrook/CookEmber"
    [ -n "${first_start:-}" ] || python3 - "$XDG_DATA_HOME/Quillbrook/CookEmber/players.dat" <<'PY'
import struct, sys
name = b'Meter'
rec = struct.pack('<h', len(name)) + name + struct.pack('<iii', 2, 0, 1000) + bytes([1, 1])
rec += struct.pack('<8i', 1, 0, 0, 0, 0, 0, 0, 0) + struct.pack('<7i', *[0] * 7) + struct.pack('<i', 0)
rec += struct.pack('<60i', *[0] * 60) + struct.pack('<60i', *([150] + [0] * 59)) + struct.pack('<30i', *[1] * 30)
open(sys.argv[1], 'wb').write(struct.pack('<ii', 1108, 0) + rec)
PY
    # And the settings a clean end of an earlier run leaves, as a returning player has them.
    local volume=85 muted=0
    case ${MEASURE_MUSIC:-on} in 0) volume=0 ;; muted) muted=1 ;; esac
    # The rows with the music silenced set its volume to 0 whatever MEASURE_MUSIC says.
    volume=${music_volume:-$volume}
    mkdir -p "$XDG_CONFIG_HOME/Quillbrook/CookEmber"
    cat >"$XDG_CONFIG_HOME/Quillbrook/CookEmber/settings.ini" <<'INI'
# Settings, written by the program; a whole file ends with the line below.
# Each ["key"] line opens a key; each value line reads
# "name" = type:data with type str (quoted text), int (32-bit) or bin (hex bytes).

["SOFTWARE\\Quillbrook\\CookEmber"]
"CustomCursors" = int:1
"InProgress" = int:0
"Is3D" = int:0
"MusicVolume" = int:MUSIC_VOLUME
"Muted" = int:MUTED
"PreferredX" = int:-1
"PreferredY" = int:-1
"ScreenMode" = int:SCREEN_MODE
"SfxVolume" = int:85
"WaitForVSync" = int:1

# End of the settings.
INI
    # The music's volume, the one setting that differs for a run with the music silenced, and the mute.
    # Full screen (1) unless a row asks for a window (0).
    sed -i "s/int:MUSIC_VOLUME\$/int:$volume/; s/int:MUTED\$/int:$muted/; s/int:SCREEN_MODE\$/int:${screen_mode:-1}/" \
        "$XDG_CONFIG_HOME/Quillbrook/CookEmber/settings.ini"
}
# The build measured beside it (MEASURE_BEFORE) goes the same way.
for v in input click answer click_now board; do eval "before_$v=\$game_$v"; done
before_day() { game_day; }
before_check() { game_check; }
before_home() { game_home; }
# Each with its music silenced in its options (the music volume 0 in the settings file, the one difference), for
# the idle title alone.
for who in game before; do
    for v in input click answer click_now board; do eval "${who}_quiet_$v=\$${who}_$v"; done
    eval "${who}_quiet_start() { ${who}_start; }"
    eval "${who}_quiet_home() { music_volume=0 ${who}_home; }"
done
# The rows of one screen each, the idle title's sample alone, for the game and the build beside it alike (unless
# MEASURE_VARIANTS names fewer): "dialog", a first start, its "New cook" dialog still with its caret blinking, in a
# window on a 1024x768 screen, and "dialog_full" the same full screen there (the picture smoothed to 1024x768);
# "accelerated", the title with ZEST_RENDERER=accelerated (the renderer the "3-D acceleration" choice names).
variants=${MEASURE_VARIANTS-dialog dialog_full accelerated}
# scaled "[how] X Y ..." PERCENT: the window's pixel X Y scaled, the rest as it is.
scaled() {
    awk -v p="$2" '{
        i = $1 ~ /^[0-9]+$/ ? 1 : 2
        if (NF > i) { $i = int($i * p / 100 + 0.5); $(i + 1) = int($(i + 1) * p / 100 + 0.5) }
        print
    }' <<<"$1"
}
for who in game before; do
    for v in input click answer click_now board; do
        eval "${who}_dialog_$v=\$${who}_$v"
        eval "${who}_accelerated_$v=\$${who}_$v"
        # Full screen the 800x600 picture fills 1024x768: the pixels looked at and clicked move with it.
        eval "${who}_dialog_full_$v=\$(scaled \"\$${who}_$v\" 128)"
    done
    eval "${who}_dialog_start() { ${who}_start; }"
    eval "${who}_dialog_full_start() { ${who}_start; }"
    eval "${who}_accelerated_start() { export ZEST_RENDERER=accelerated; ${who}_start; }"
    eval "${who}_dialog_home() { first_start=1 screen_mode=0 ${who}_home; }"
    eval "${who}_dialog_full_home() { first_start=1 ${who}_home; }"
    eval "${who}_accelerated_home() { ${who}_home; }"
done
# The samples each program takes: the silenced runs and the rows of one screen the idle title alone.
phases_of() { case $1 in *_quiet | *_dialog | *_dialog_full | *_accelerated) echo title ;; *) echo "$phases" ;; esac; }
# The screen each program runs on: the dialog's rows on one that a full-screen 800x600 picture fills smoothed.
screen_of() { case $1 in *_dialog | *_dialog_full) echo 1024x768 ;; *) echo 800x600 ;; esac; }

# gweled: its window opens on the welcome page with the three kinds of game; Endless never ends by itself.
gweled_start() { exec "$(peer_binary gweled)"; }
gweled_input="66 100 0 188 248"
gweled_click="53 325"
gweled_answer="until 2 30 74 56 57"
gweled_click_now=0
gweled_day() { :; }
gweled_board="24 51 312 312 48"
gweled_check() { :; }
gweled_home() { :; }

# jag: a menu over its backdrop; New Game opens its options page, Start new game (arcade, normal difficulty) a game.
jag_start() { exec "$(peer_binary jag)"; }
jag_input="400 421 179 183 179"
jag_click="400 107"
jag_answer="gone 400 421 179 183 179"
jag_click_now=0
jag_day() {
    sleep 1
    click 470 453
    sleep 2
}
jag_board="230 200 250 280 43"
jag_check() { :; }
jag_home() { :; }

# monsterz: a 640x480 window; its menu (the logo's green at 128,80), New Game leads to the game-type page, Classic
# into a game with its board at the left.
monsterz_start() { exec "$(peer_binary monsterz)"; }
monsterz_input="128 80 0 245 0"
monsterz_click="220 238"
monsterz_answer="gone 128 80 0 245 0"
monsterz_click_now=0
monsterz_day() {
    sleep 1
    click 215 143
    sleep 3
}
monsterz_board="30 30 360 360 48"
monsterz_check() { :; }
monsterz_home() { :; }

# record FIGURE VALUE: one figure of this run, appended to $results/<program>.<figure>, and with its round to
# <program>.<figure>.rounds, where the ratios of each round are taken from.
record() {
    echo "$2" >>"$results/$prog.$1"
    echo "$run $2" >>"$results/$prog.$1.rounds"
}
# One run of PROGRAM, in a subshell of its own: a fresh X server, home and program. Figures are appended to
# $results/<program>.<figure>.
one_run() {
    local prog=$1
    # Not local: the exit trap of the subshell still needs them.
    xpid= gpid= tmp=
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/embercook-run.XXXXXX")
    start_xvfb "$tmp" "$(screen_of "$prog")" 2>"$tmp/xvfb.txt" || { echo "Xvfb did not start"; cat "$tmp/xvfb.txt"; rm -rf "$tmp"; return 1; }
    xpid=$xvfb_pid
    export DISPLAY=:$xvfb_number
    finish() {
        if [ -n "$gpid" ] && kill "$gpid" 2>/dev/null; then
            # A program whose SDL turns the signal into a quit event it ignores (jag) is ended the hard way.
            (sleep 5 && kill -9 "$gpid" 2>/dev/null) &
            local watch=$!
            wait "$gpid" 2>/dev/null
            kill "$watch" 2>/dev/null
        fi
        [ -z "${PROBE_PID:-}" ] || kill "$PROBE_PID" 2>/dev/null
        kill "$xpid" 2>/dev/null
        wait "$xpid" 2>/dev/null
        rm -rf "$tmp"
    }
    trap finish EXIT

    export PATH=$system_path
    export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config XDG_DATA_HOME=$tmp/home/data
    export XDG_CACHE_HOME=$tmp/home/cache XDG_RUNTIME_DIR=$tmp/run
    export SDL_AUDIODRIVER=dummy ALSA_CONFIG_PATH=$results/asound.conf ZEST_AUDIO=${ZEST_AUDIO:-sdl}
    unset PULSE_SERVER
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    "${prog}_home"

    # The X client watches the server from before the program starts, so that it sees the map event.
    coproc PROBE { exec python3 "$probe"; }
    # ask COMMAND...: one command to the X client, its answer in $reply.
    ask() {
        echo "$*" >&"${PROBE[1]}" && read -r reply <&"${PROBE[0]}"
    }
    ask pixel 0 0 >/dev/null
    local started
    started=$(ms_now)
    ("${prog}_start") >"$tmp/out.txt" 2>"$tmp/err.txt" &
    gpid=$!
    ask window "$gpid" 30000
    case $reply in window\ *) ;; *)
        kill -0 "$gpid" 2>/dev/null && echo "$prog: no window" || echo "$prog ended before its window"
        return 1
        ;;
    esac
    record first_window_ms $((${reply##* } - started))

    click() { ask click "$1" "$2"; }
    # look until|gone X Y R G B TIMEOUT_MS: true once the window's pixel (X, Y) is (or is no longer) within 40 of
    # the colour in each channel; the time of the first look that saw it in $seen.
    look() {
        ask "$@"
        case $reply in yes\ *) seen=${reply#yes } && return 0 ;; esac
        return 1
    }
    shows() { look until "$@" 0; }
    shot() {
        if [ -n "${MEASURE_SHOTS:-}" ]; then
            mkdir -p "$MEASURE_SHOTS"
            import -display "$DISPLAY" -window root "png:$MEASURE_SHOTS/$prog-$1-$(date +%s%N).png" 2>/dev/null
        fi
    }
    # until_shows WHAT X Y R G B: waits up to 30 s for the pixel.
    until_shows() {
        local what=$1; shift
        look until "$@" 30000 && return 0
        echo "$prog: $what did not show"
        shot missing
        return 1
    }
    # first_click: the first click on the first screen that takes input, and the time to the first picture of
    # its answer, added to the time to that screen.
    first_click() {
        local input_ms=$1 clicked
        ask click ${!click_var}
        clicked=${reply#clicked }
        local how x y r g b
        read -r how x y r g b <<<"${!answer_var}"
        look "$how" "$x" "$y" "$r" "$g" "$b" 30000 || { echo "$prog: no answer to the first click"; shot missing; return 1; }
        record answer_ms $((input_ms + seen - clicked))
    }
    # sample NAME [clicking]: the program's and the X server's processor share over the sample, in % of one core.
    sample() {
        local g0 x0 t0 g1 x1 t1 end perfpid=
        if [ -n "${MEASURE_PERF:-}" ]; then
            perf record --call-graph dwarf,16384 -F ${MEASURE_PERF_HZ:-499} -o "$MEASURE_PERF.$prog.$1" -p "$gpid" -- sleep "$seconds" \
                >/dev/null 2>&1 &
            perfpid=$!
        fi
        g0=$(cpu_now "$gpid") x0=$(cpu_now "$xpid") t0=$(date +%s%N)
        if [ "${2:-}" = clicking ]; then
            local left top width height cell board_var=${prog}_board
            read -r left top width height cell <<<"${!board_var}"
            end=$(($(date +%s) + seconds))
            # The same cells in every round (bash's generator restarted from the seed).
            [ -z "$seed" ] || RANDOM=$seed
            # A swap attempt every second: a cell of the board, then a neighbour, half a second apart (each click
            # rests 0.2 s on its spot first).
            while [ "$(date +%s)" -lt "$end" ]; do
                local cx=$((left + RANDOM % width)) cy=$((top + RANDOM % height))
                click "$cx" "$cy"
                sleep 0.3
                if ((RANDOM % 2)); then click $((cx + cell)) "$cy"; else click "$cx" $((cy + cell)); fi
                sleep 0.3
            done
        else
            sleep "$seconds"
        fi
        g1=$(cpu_now "$gpid") x1=$(cpu_now "$xpid") t1=$(date +%s%N)
        [ -z "$perfpid" ] || wait "$perfpid"
        record "$1_game" "$(cpu_share "$g0" "$g1" "$((t1 - t0))")"
        record "$1_xserver" "$(cpu_share "$x0" "$x1" "$((t1 - t0))")"
        shot "$1"
    }

    local input_var=${prog}_input click_var=${prog}_click answer_var=${prog}_answer now_var=${prog}_click_now
    local input_ms wanted
    wanted=$(phases_of "$prog")
    until_shows "the first screen that takes input" ${!input_var} || return 1
    input_ms=$((seen - started))
    record input_ms "$input_ms"
    if [ "${!now_var}" = 1 ]; then first_click "$input_ms" || return 1; fi
    sleep 2
    case " $wanted " in *" title "*) sample title ;; esac
    if [ "${!now_var}" != 1 ]; then first_click "$input_ms" || return 1; fi
    case " $wanted " in *" level "* | *" played "*)
        "${prog}_day" || return 1
        sleep 2
        ;;
    esac
    case " $wanted " in *" level "*) sample level ;; esac
    case " $wanted " in *" played "*) sample played clicking ;; esac
    kill -0 "$gpid" 2>/dev/null || { echo "$prog ended during the run"; return 1; }
    case " $wanted " in *" level "* | *" played "*) "${prog}_check" ;; esac
    record peak_mb "$(tree_memory "$gpid" VmHWM status)"
    record pss_mb "$(tree_memory "$gpid" Pss smaps_rollup)"
    record threads "$(awk '/^Threads/ { print $2 }' "/proc/$gpid/status")"
}

# The silenced starts measure the idle title alone: they are left out when the title is not sampled.
quiet=
case " $phases " in *" title "*) quiet=${peers:+1} ;; esac
programs="game${quiet:+ game_quiet}${before_app:+ before}${before_app:+${quiet:+ before_quiet}}"
case " $phases " in *" title "*)
    for v in $variants; do programs="$programs game_$v${before_app:+ before_$v}"; done
    ;;
esac
programs="$programs $peers"
failures=
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for run in $(seq "$runs"); do
    # Each round starts with the next program: whatever the first run after a pause pays (caches the runs before
    # had warmed, the machine waking up) falls on every program in turn, not always on the game.
    set -- $programs
    first=$(((run - 1) % $#))
    order="${*:first+1} ${*:1:first}"
    for prog in $order; do
        echo "round $run of $runs: $prog (load $(cut -d' ' -f1 /proc/loadavg))"
        # A program that fails is named and left out of this round; everything else goes on.
        (one_run "$prog") || { echo "round $run: $prog failed"; failures="$failures $prog/$run"; }
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# median FILE: the median of the figures in the file, or - when there are none (one definition for the table and
# the summary lines, in median_lib.sh).
median() { median_of "$1"; }
# summary FILE WHAT: min/median/max of one figure.
summary() { summary_of "$results/$1" "$2"; }
name_of() {
    case $1 in
    game) echo "Ember Cook" ;;
    before) echo "Ember Cook (before)" ;;
    game_quiet) echo "Ember Cook, music silenced" ;;
    before_quiet) echo "Ember Cook (before), music silenced" ;;
    game_dialog | before_dialog) echo "$(name_of "${1%_dialog}"), New cook dialog, window, 1024x768 screen" ;;
    game_dialog_full | before_dialog_full) echo "$(name_of "${1%_dialog_full}"), New cook dialog, full screen 1024x768" ;;
    game_accelerated | before_accelerated) echo "$(name_of "${1%_accelerated}"), ZEST_RENDERER=accelerated" ;;
    *) echo "$1" ;;
    esac
}
# spread FILE: "min-max" of the figures in the file, or nothing when there are none.
spread() {
    [ -f "$1" ] || return 0
    sort -g "$1" | awk '{ v[NR] = $1 } END { printf "%s-%s", v[1], v[NR] }'
}

echo "--- $runs rounds, ${seconds} s samples, $(basename "$app") in $content, ${seed:+day seed $seed}"
echo "load average (1, 5, 15 min): $load_before before, $load_after after"
[ -z "$failures" ] || echo "failed (program/round):$failures"
summary game.first_window_ms "time to first window (ms)"
summary game.input_ms "time to the first screen taking input (ms)"
summary game.answer_ms "time to the first click answered (ms)"
summary game.title_game "title idle: game (% of one core)"
summary game.title_xserver "title idle: X server (% of one core)"
summary game_quiet.title_game "title idle, music silenced: game (% core)"
summary game.level_game "day untouched: game (% of one core)"
summary game.level_xserver "day untouched: X server (% of one core)"
summary game.played_game "day played by clicks: game (% core)"
summary game.played_xserver "day played by clicks: X server (% core)"
summary game.peak_mb "peak memory, VmHWM (MB)"
summary game.pss_mb "proportional memory at the end (MB)"
summary game.threads "threads at the end"
[ -n "$peers$before_app" ] || exit 0

# The table of medians, each program a row, each median with the spread of its rounds (min-max), and the game's
# ratio to the best (lowest) peer in each column. The idle title's ratio compares like with like: the game with its
# music on with the peers that play music, the game with its music silenced with those that play none.
columns="first_window_ms input_ms answer_ms title_game played_game peak_mb pss_mb title_xserver played_xserver"
music_peers=
silent_peers=
for peer in $peers; do
    case $peer in jag) silent_peers="$silent_peers $peer" ;; *) music_peers="$music_peers $peer" ;; esac
done
echo
echo "medians of $runs rounds, the spread of the rounds (min-max) in brackets (X = the X server's share beside the program's)"
echo "| program | first window ms | first input ms | first click answered ms | title idle % | day clicked % | peak RSS MB | PSS MB | X title % | X day % |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for prog in $programs; do
    row="| $(name_of "$prog") |"
    for c in $columns; do
        m=$(median "$results/$prog.$c")
        # A silenced start measures the idle title alone: its other figures are those of a start, not of a day.
        case $prog:$c in
        *_quiet:title_* | *_quiet:first_* | *_quiet:input_ms | *_quiet:answer_ms) ;;
        *_dialog*:title_* | *_dialog*:first_* | *_dialog*:input_ms | *_dialog*:answer_ms) ;;
        *_accelerated:title_* | *_accelerated:first_* | *_accelerated:input_ms | *_accelerated:answer_ms) ;;
        *_quiet:* | *_dialog*:* | *_accelerated:*) m=- ;;
        esac
        if [ "$m" = - ]; then row="$row - |"; else row="$row $m ($(spread "$results/$prog.$c")) |"; fi
    done
    echo "$row"
done
# round_ratios MINE THEIRS: "; rounds MIN-MAX", the spread of the ratios of the figures of the same round in the
# two .rounds files (the rounds that both programs finished), or nothing when there are none.
round_ratios() {
    [ -f "$1" ] && [ -f "$2" ] || return 0
    awk 'NR == FNR { theirs[$1] = $2; next }
        ($1 in theirs) && theirs[$1] > 0 {
            r = $2 / theirs[$1]
            if (n++ == 0 || r < lo) lo = r
            if (n == 1 || r > hi) hi = r
        }
        END { if (n) printf "; rounds %.2f-%.2f", lo, hi }' "$2" "$1"
}
# ratio_row WHO LABEL PEERS COLUMNS: WHO's medians over the best of PEERS in those columns ("-" in the others).
ratio_row() {
    local who_row=$1 label=$2 against=$3 only=$4 row c mine best who v peer
    row="| $label |"
    for c in $columns; do
        case " $only " in *" $c "*) ;; *)
            row="$row - |"
            continue
            ;;
        esac
        mine=$(median "$results/$who_row.$c")
        best='' who=''
        for peer in $against; do
            v=$(median "$results/$peer.$c")
            [ "$v" = - ] && continue
            if [ -z "$best" ] || awk -v a="$v" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$v who=$peer; fi
        done
        if [ -n "$best" ] && [ "$mine" != - ] && awk -v b="$best" 'BEGIN { exit !(b > 0) }'; then
            row="$row $(awk -v a="$mine" -v b="$best" 'BEGIN { printf "%.2f", a / b }') ($who$(round_ratios \
                "$results/$who_row.$c.rounds" "$results/$who.$c.rounds")) |"
        else
            row="$row - |"
        fi
    done
    echo "$row"
}
[ -n "$peers" ] || exit 0
others="first_window_ms input_ms answer_ms played_game peak_mb pss_mb played_xserver"
for who_row in game ${before_app:+before}; do
    ratio_row "$who_row" "$(name_of "$who_row") / best peer" "$peers" "$others"
    case " $phases " in *" title "*) ;; *) continue ;; esac
    # The idle title beside the peers that play music (all peers when none of them is measured).
    ratio_row "$who_row" "$(name_of "$who_row"), idle title with music / best of${music_peers:- $peers}" \
        "${music_peers:-$peers}" "title_game title_xserver"
    [ -z "$silent_peers" ] ||
        ratio_row "${who_row}_quiet" "$(name_of "${who_row}_quiet") / best of$silent_peers" "$silent_peers" \
            "title_game title_xserver"
done
