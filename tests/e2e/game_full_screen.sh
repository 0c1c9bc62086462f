#!/usr/bin/env bash
# The real game full screen on a 1024x768 X server, under both ways of presenting, on a bare server (no window
# manager, as in a kiosk session) and under a small window manager (fluxbox): the whole 800x600 picture fills the
# screen, scaled by 1.28 from its top left corner, and a click lands where the picture shows its target. Screenshots
# of the screen go to the screenshot folder.
# Usage: game_full_screen.sh <embercook> <content folder> [screenshot folder]. Exits 77 without Xvfb, the window
# tools or fluxbox.
set -u

app=$1
content=$2
shots=${3:-}
limit=60
name=full-screen
command -v Xvfb >/dev/null 2>&1 || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
command -v fluxbox >/dev/null 2>&1 || { echo "SKIPPED: fluxbox is not installed"; exit 77; }

# shellcheck source=game_lib.sh
DISPLAY=${DISPLAY:-:0} . "$(dirname "$0")/game_lib.sh" # (its own display is set below)
own_servers
cd "$content" || fail "cannot enter $content"

# The screen, not the window, in game pixels as it must show: the picture at 1.28 times from the screen's origin.
shot() {
    timeout 10 xwd -silent -root 2>/dev/null |
    "$convert" xwd:- -crop 1024x768+0+0 +repage -resize '800x600!' "png:$tmp/now.png" 2>/dev/null
}
screen_click() {
    # shellcheck disable=SC2046
    x mousemove $(awk -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", x * 1.28 + 0.5, y * 1.28 + 0.5 }') click 1 ||
    fail "xdotool could not click at ($1, $2)"
}
# The loading screen's four corners are its brown background, not the black around a picture that is off.
corners() { near 4 4 39 19 12 && near 795 4 39 19 12 && near 4 595 39 19 12 && near 795 595 39 19 12; }

# Each case: the renderer asked for, the window manager, and whether the server offers OpenGL (without it the
# accelerated renderer falls back to the software one, after SDL has remade the window for OpenGL and back).
for setup in "software none gl" "accelerated none gl" "accelerated none no-gl" "software fluxbox gl" \
        "accelerated fluxbox gl"; do
    read -r renderer manager_name gl <<<"$setup"
    case="$renderer, window manager: $manager_name, $gl"
    server_options=()
    [ "$gl" = no-gl ] && server_options=(-extension GLX)
    start_own_server "${server_options[@]}"
    export ZEST_RENDERER=$renderer
    [ "$manager_name" = fluxbox ] && start_manager
    rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    : >"$tmp/err.txt"

    start_game
    until_shown "$case: the loading screen filling the screen" eval "link_ready && corners"
    keep "game_full_screen_${renderer}_${manager_name}_$gl"
    # A click where the screen shows the link reaches it.
    screen_click 400 444
    until_shown "$case: the name prompt after a click on the link" name_prompt
    echo "$case: the picture fills the screen and takes clicks where it shows"

    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    end_own_server
done
echo "PASSED"
