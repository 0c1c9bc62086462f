#!/usr/bin/env bash
# The real game with its real content, a new cook left idle through day 1: the day's opening card, then the day
# running out with nothing earned, the game-over window with its two buttons, and its Map button leading back to the
# map's shop (the chef's story is told once, on the way in). players.dat must then hold the day as lost (still day 1,
# no money). Screenshots go to the screenshot folder.
# The content is the shipped pack with one change: day 1 lasts 45 s instead of two minutes, for what the test
# watches is the end of the day, not its length (which the board's tests and the bot check); the rest of the two
# minutes was a core's worth of waiting. It runs on an X server of its own (when Xvfb is there): it needs no other
# test to stand still meanwhile.
# Usage: game_day_end.sh <embercook> <content folder> <pakbuild> [screenshot folder]. Exits 77 without a display or
# tool.
set -u

if [ -z "${EMBERCOOK_OWN_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    EMBERCOOK_OWN_DISPLAY=1 exec "$(dirname "$0")/../../tools/with_display.sh" 1024x768 "$0" "$@"
fi

app=$1
content=$2
pakbuild=$3
shots=${4:-}
# Generous bounds: on two busy cores the game is slower to start and to draw, which must not fail the test.
limit=60
name=day-end
# shellcheck source=game_lib.sh
. "$(dirname "$0")/game_lib.sh"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"

# The content folder as shipped, but for the pack, which is remade with day 1's time cut short.
day_seconds=45
mkdir -p "$tmp/content" "$tmp/pack" || fail "cannot make the content copy"
for entry in "$content"/*; do [ "$(basename "$entry")" = main.pak ] || ln -s "$entry" "$tmp/content/"; done
"$pakbuild" extract "$content/main.pak" "$tmp/pack" >/dev/null || fail "cannot unpack $content/main.pak"
levels=$tmp/pack/levels/levels.xml
grep -q '<Level Num="1" Time="120" ' "$levels" || fail "day 1 of $levels does not last 120 s"
sed -i -E "s/(<Level Num=\"1\" Time=)\"120\"/\1\"$day_seconds\"/" "$levels"
grep -q "<Level Num=\"1\" Time=\"$day_seconds\" " "$levels" || fail "could not shorten day 1"
"$pakbuild" build "$tmp/pack" "$tmp/content/main.pak" --zero-times >/dev/null || fail "cannot pack $tmp/pack"

cd "$tmp/content" || fail "cannot enter $tmp/content"
start_game

map_story() { near 640 60 153 210 230 && near 770 554 27 38 33; }
shop() { near 160 50 216 91 24 && near 30 300 41 56 48; }
# The first lesson is only its note (no button, no box), fitted under the pieces it points at; so is the one on the
# first order, which keeps the controls as the first lesson left them.
first_lesson() { level && near 497 362 253 244 222 && near 756 360 249 235 202; }
order_lesson() { level && near 200 390 249 233 195 && near 430 390 246 227 180; }
# The in-game menu at rest, and the options over it with their "Don't show hints" box ticked.
menu() { near 400 300 48 67 57 && near 470 179 250 146 56; }
options() { near 360 380 251 184 115 && near 350 390 247 134 45; }
no_hints_ticked() { options && near 244 328 79 154 58; }
day_card() { level && near 250 250 45 62 53 && near 300 170 49 68 58; }
game_over() { near 400 214 60 43 40 && near 340 466 247 137 46 && near 340 526 247 137 46; }

until_shown "the loading screen with its continue link" link_ready
click 400 444
until_shown "the name prompt" name_prompt
x type --window "$wid" --delay 60 "Tessa" || fail "xdotool could not type"
key Return
until_shown "the title menu" title
click 598 122
until_shown "the map with the story" map_story
click 693 567
# The card stays a few seconds: on a busy machine a slow shot may come only after it, which is no fault of the game's.
until_shown "the card that opens day 1 or the lesson after it" eval "day_card || first_lesson"
if day_card; then keep game_day_card; else echo "note: the day's opening card had passed by the first shot"; fi
until_shown "day 1 with its first lesson" first_lesson
# The cook does not make the swap the lesson asks for (it would earn money): Esc lets the lesson go.
key Escape
# The lesson on the first order follows: Esc, as it has no button. Then "Don't show hints" in the options from the
# in-game menu, so that no later lesson holds the clock; the day then runs out with nobody served.
until_shown "the lesson on the first order" order_lesson
key Escape
until_shown "day 1 without the lesson" eval "level && ! order_lesson"
click 744 554
until_shown "the in-game menu" menu
click 566 487
until_shown "the options over the menu" options
click 243 327
until_shown "the options with hints turned off" no_hints_ticked
click 399 386
until_shown "the in-game menu after the options" menu
click 399 174
until_shown "day 1 after the menu" eval "level && ! menu"

# The rest of the day's time; the game may run behind the clock on a busy machine.
limit=200
until_shown "the game-over window at the end of the day" game_over
limit=60
sleep 1 # the panel comes to rest half a second after it first shows in full
shot
keep game_over

# players.dat: still day 1 (a lost day is not passed), no money earned.
read -r level money < <(python3 - "$players" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
n = struct.unpack_from('<h', d, 8)[0]
level, _, money = struct.unpack_from('<iii', d, 10 + n)
print(level, money)
PY
)
[ "$level" = 1 ] && [ "$money" = 0 ] || fail "players.dat holds level $level and money $money after the lost day"

click 400 526
until_shown "the shop after the lost day" shop
keep game_over_map

kill -0 "$pid" 2>/dev/null || fail "the game ended on its own"
echo "PASSED: day 1 opened with its card, ran out, the game-over window, back to the map's shop; players.dat kept"
exit 0
