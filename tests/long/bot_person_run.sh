#!/usr/bin/env bash
# The long balance run, kept out of ./test: the game bot plays the whole game, day 1 to 70, at a person's pace
# (--person-pace: one action a second, a hunt find every five seconds, 300 ms to react, only what is drawn) with a
# single try per day, and the run checks what the days' numbers promise a person: every day won at the first try
# with a profit at least 10% over its goal, and the expert goal reached on at least a third of the days. Builds the
# release configuration first; prints the table of the days. About 15 minutes on one core.
# usage: tests/long/bot_person_run.sh [seed, default 1] [game_bot options...]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seed=${1:-1}
shift $(($# >= 1 ? 1 : 0))
dir=$root/build/release
"$root/deps/install" >/dev/null || { echo "could not install the required packages"; exit 1; }
export CCACHE_BASEDIR=$root
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEST_SANITIZE=OFF -DZEST_UNITY_TESTS=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
ninja -C "$dir" -j "${JOBS:-3}" game_bot content >"$dir.build.log" 2>&1 || { tail -n 40 "$dir.build.log"; exit 1; }

log=$(mktemp "${TMPDIR:-/tmp}/embercook-person.XXXXXX")
echo "== the bot plays day 1 to 70 at a person's pace, seed $seed (log: $log)"
started=$(date +%s)
"$root/tests/bot/run_bot.sh" "$dir/tests/game_bot" "$dir/content/main.pak" "$root/content/music" --seed "$seed" \
    --person-pace --tries 1 "$@" >"$log" 2>&1
status=$?
echo "== $(( $(date +%s) - started )) s wall, exit status $status"

# day, goal, expert goal, profit, profit over the goal; then the verdict.
awk '/^day/ { v["won"] = ""; for (i = 1; i < NF; ++i) v[$i] = $(i + 1)
              printf "day %2d  %-4s  goal %5d  expert %5d  profit %5d  %+5.0f%%%s\n", $2, $3, v["goal"], v["expert"],
                     v["profit"], (v["goal"] > 0 ? 100 * (v["profit"] - v["goal"]) / v["goal"] : 0),
                     (v["profit"] >= v["expert"] ? "  expert" : "") }' "$log"
read -r days won margin expert < <(awk '/^day/ { for (i = 1; i < NF; ++i) v[$i] = $(i + 1); ++n
                                      if ($3 == "won") ++w
                                      if ($3 == "won" && 10 * v["profit"] >= 11 * v["goal"]) ++m
                                      if (v["profit"] >= v["expert"]) ++e }
                                    END { print n + 0, w + 0, m + 0, e + 0 }' "$log")
echo "$days days played: $won won, $margin of them 10% or more over the goal, $expert at the expert goal"
fail=0
[ "$status" -eq 0 ] || { echo "FAILED: the bot ended with status $status"; tail -n 5 "$log"; fail=1; }
[ "$days" -eq 70 ] && [ "$won" -eq 70 ] || { echo "FAILED: not every one of the 70 days was won at the first try"; fail=1; }
[ "$margin" -eq "$days" ] || { echo "FAILED: a day was won by less than 10% over its goal"; fail=1; }
[ $((expert * 3)) -ge "$days" ] || { echo "FAILED: the expert goal was reached on fewer than a third of the days"; fail=1; }
[ "$fail" -eq 0 ] && echo "== person pace: every day won"
exit "$fail"
