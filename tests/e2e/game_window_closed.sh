#!/usr/bin/env bash
# The real game's window on 1024x768 X servers of its own, windowed, full screen from the start and switched to with
# Alt+Enter, on a bare server (no window manager, as in a kiosk session) and under a small window manager (fluxbox),
# under both ways of presenting (and, full screen, on a server without OpenGL, where the accelerated way falls back
# to the software one after SDL has remade the window for OpenGL and back).
# Full screen from the start, the whole 800x600 picture fills the screen, scaled by 1.28 from its top left corner,
# and a click lands where the picture shows its target (screenshots of the screen go to the screenshot folder).
# Then, in every case, the window is destroyed from outside (a window manager's or a tool's forced close, here
# xdotool's windowclose): the game leaves as after a close request, with exit code 0, its settings saved (the screen
# mode it ran in among them), the demo it records written and its instance lock let go of (the runtime folder is
# empty).
# Usage: game_window_closed.sh <embercook> <content folder> [screenshot folder]. Exits 77 without Xvfb, the window
# tools or fluxbox.
set -u

app=$1
content=$2
shots=${3:-}
limit=60
name=window-closed
command -v Xvfb >/dev/null 2>&1 || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
command -v fluxbox >/dev/null 2>&1 || { echo "SKIPPED: fluxbox is not installed"; exit 77; }

# shellcheck source=game_lib.sh
DISPLAY=${DISPLAY:-:0} . "$(dirname "$0")/game_lib.sh" # (its own display is set below)
own_servers
cd "$content" || fail "cannot enter $content"

# The screen, not the window, in game pixels as it must show full screen: the picture at 1.28 times from the
# screen's origin.
shot() {
    timeout 10 xwd -silent -root 2>/dev/null | game_pixels 1024x768+0+0
}
screen_click() {
    # shellcheck disable=SC2046
    x mousemove $(awk -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", x * 1.28 + 0.5, y * 1.28 + 0.5 }') click 1 ||
        fail "xdotool could not click at ($1, $2)"
}
# The loading screen's four corners are its brown background, not the black around a picture that is off.
corners() { near 4 4 39 19 12 && near 795 4 39 19 12 && near 4 595 39 19 12 && near 795 595 39 19 12; }

# The settings folder under $XDG_CONFIG_HOME, and the screen mode each case starts in (0 windowed, 1 full screen).
settings_dir=Quillbrook/CookEmber
write_screen_mode() {
    mkdir -p "$XDG_CONFIG_HOME/$settings_dir"
    printf '["SOFTWARE\\\\Quillbrook\\\\CookEmber"]\n"ScreenMode" = int:%s\n\n# End of the settings.\n' "$1" \
        >"$XDG_CONFIG_HOME/$settings_dir/settings.ini"
}

for setup in "windowed none software" "windowed none accelerated" "full none software" "full none accelerated" \
        "full none accelerated no-gl" "windowed fluxbox software" "windowed fluxbox accelerated" \
        "full fluxbox software" "full fluxbox accelerated" "switched fluxbox software" "switched fluxbox accelerated"; do
    read -r mode manager_name renderer gl <<<"$setup"
    gl=${gl:-gl}
    case="$mode, window manager: $manager_name, $renderer, $gl"
    server_options=()
    [ "$gl" = no-gl ] && server_options=(-extension GLX)
    start_own_server "${server_options[@]}"
    [ "$manager_name" = fluxbox ] && start_manager
    export ZEST_RENDERER=$renderer
    rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$tmp/game.dmo"
    screen_mode=1
    [ "$mode" = full ] || screen_mode=0
    write_screen_mode "$screen_mode"
    : >"$tmp/err.txt"

    start_game -record "-demofile=$tmp/game.dmo"
    if [ "$mode" = full ]; then
        until_size 1024 768
        until_shown "$case: the loading screen filling the screen" eval "link_ready && corners"
        keep "game_full_screen_${renderer}_${manager_name}_$gl"
        # A click where the screen shows the link reaches it.
        screen_click 400 444
        until_shown "$case: the name prompt after a click on the link" name_prompt
        echo "$case: the picture fills the screen and takes clicks where it shows"
    else
        until_size 800 600
    fi
    if [ "$mode" = switched ]; then
        key alt+Return
        until_size 1024 768
        screen_mode=1
    fi
    x windowclose "$wid" || fail "$case: xdotool could not destroy the window"
    closed=$(date +%s%N)
    # A present or an event names the window within a second; the close then runs as any other.
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && { stall_report; fail "$case: still running 10 s after its window was destroyed"; }
    wait "$pid"
    code=$?
    pid=
    echo "$case: ended $(( ($(date +%s%N) - closed) / 1000000 )) ms after its window was destroyed, exit code $code"
    [ "$code" -eq 0 ] || { cat "$tmp/err.txt"; fail "$case: exit code $code after its window was destroyed"; }
    ! grep -q "X Error" "$tmp/err.txt" || { cat "$tmp/err.txt"; fail "$case: an X error was reported"; }
    settings=$XDG_CONFIG_HOME/$settings_dir/settings.ini
    grep -q '"InProgress" = int:0' "$settings" 2>/dev/null || fail "$case: the settings were not saved"
    grep -q "\"ScreenMode\" = int:$screen_mode" "$settings" || fail "$case: the screen mode was not kept"
    [ -s "$tmp/game.dmo" ] || fail "$case: the demo being recorded was not saved"
    [ -z "$(find "$XDG_RUNTIME_DIR" -type f)" ] ||
        fail "$case: left behind in the runtime folder: $(find "$XDG_RUNTIME_DIR" -type f)"
    end_own_server
done
echo "PASSED"
