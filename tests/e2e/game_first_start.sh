#!/usr/bin/env bash
# The real game with its real content on an X display, started for the first time in an empty home folder: logos,
# loading, the name prompt (a name typed), the title menu, the map with its story, day 1 with its first lesson and
# the swap it asks for, the in-game menu and how to play; players.dat must then hold the new cook. Screenshots of each screen go
# to the screenshot folder.
# Usage: game_first_start.sh <embercook> <content folder> [screenshot folder]. Exits 77 without a display or tool.
set -u
# On an X server of its own when Xvfb is there: it clicks at screen positions and reads the screen back, so it runs
# beside the other tests instead of alone.
if [ -z "${EMBERCOOK_OWN_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    EMBERCOOK_OWN_DISPLAY=1 exec "$(dirname "$0")/../../tools/with_display.sh" 1024x768 "$0" "$@"
fi

app=$1
content=$2
shots=${3:-}
# Generous bounds: on two busy cores the game is slower to start and to draw, which must not fail the test.
limit=60
name=first-start
# shellcheck source=game_lib.sh
. "$(dirname "$0")/game_lib.sh"

cd "$content" || fail "cannot enter $content"
start_game

# What the other screens show at a few points (game pixels).
logos() { near 400 100 35 19 11 && near 20 20 35 19 11; }
map_story() { near 640 60 153 210 230 && near 770 554 27 38 33; }
# The first lesson is only its note (no button, no box), fitted under the pieces it points at; the one after the
# swap has its Continue button under its note (its box stays as the first lesson left it: hidden).
first_lesson() { level && near 497 362 253 244 222 && near 756 360 249 235 202; }
hint() { level && near 560 400 251 237 207; }

# The logos last a second or two: a slow shot may come only after them, which is no fault of the game's.
until_shown "the logos or the loading screen" eval "logos || loading"
if logos; then keep game_logos; else echo "note: the logos had passed by the first shot"; fi
until_shown "the loading screen with its continue link" link_ready
keep game_loading

# The link leads to the first-start prompt for a name: the field comes preselected, so typing replaces it.
click 400 444
until_shown "the name prompt" name_prompt
keep game_first_prompt
x type --window "$wid" --delay 60 "Tessa" || fail "xdotool could not type"
x key --window "$wid" Return || fail "xdotool could not press Return"
until_shown "the title menu" title
keep game_title
for _ in $(seq $((limit * 5))); do [ -s "$players" ] && break; sleep 0.2; done
[ -s "$players" ] || fail "players.dat was not written after the name was given"
grep -q "Tessa" "$players" || fail "players.dat does not hold the new cook's name"

# Play: the map with the chef's story first, then its continue button starts day 1.
click 598 122
until_shown "the map with the story" map_story
keep game_map
click 693 567
until_shown "day 1 with its first lesson" first_lesson
keep game_level

# The first lesson is answered as it asks, by the hinted swap: the piece at (530, 265) moves up into (530, 216), whose
# cheese gives way.
read -r r0 g0 b0 < <(pixel 530 216)
moved() { ! near 530 216 "$r0" "$g0" "$b0"; }
click 530 265
sleep 0.7 # apart enough not to count as a double click
click 530 216
until_shown "the swap" moved

# The lesson on the lit burners follows: its Continue.
until_shown "the lesson after the swap" hint
click 705 482
until_shown "day 1 without the hint" eval "level && ! hint"

# The in-game menu over the level: its chalk panel covers the field; its continue button goes back to play.
click 744 554
# At rest once its continue button stands under the point the player clicks.
menu() { near 400 300 48 67 57 && near 470 179 250 146 56; }
# The lesson on the first order may have come up first and kept the menu shut: Esc closes it (and opens the menu
# when no lesson is up).
sleep 1
for _ in 1 2 3; do
    shot && menu && break
    key Escape
    sleep 1
done
until_shown "the in-game menu" menu
keep game_menu

# "Don't show hints" in the options from the menu, so that no later lesson swallows the clicks below.
options() { near 360 380 251 184 115 && near 350 390 247 134 45; }
click 566 487
until_shown "the options over the menu" options
click 243 327
until_shown "the options with hints turned off" eval "options && near 244 328 79 154 58"
click 399 386
until_shown "the in-game menu after the options" menu

# How to play from the menu: its first page, then the last with its Next greyed; Close goes back to the menu.
how_page1() { near 160 548 247 137 46 && near 640 534 251 184 115 && near 400 300 62 78 70; }
how_page4() { near 160 548 247 137 46 && near 640 534 207 196 181 && near 400 300 39 54 47; }
click 230 485
until_shown "the first page of how to play" how_page1
keep game_how_to_play
for _ in 1 2; do
    click 680 544
    sleep 0.7 # apart enough not to count as a double click
done
sleep 0.5
shot
keep game_how_to_play_page3
click 680 544
until_shown "the last page of how to play" how_page4
keep game_how_to_play_end
click 170 546
until_shown "the in-game menu after how to play" menu
click 396 174
until_shown "day 1 after the menu" level

# The day played on after the menu.
sleep 1
shot && keep game_played

kill -0 "$pid" 2>/dev/null || fail "the game ended on its own"
echo "PASSED: logos, loading, name prompt, title, map, day 1 with its lesson's swap, in-game menu, how to play;" \
    "players.dat written"
exit 0
