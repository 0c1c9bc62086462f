#!/usr/bin/env bash
# The balance tables: the game bot plays the whole game, day 1 to 70, at two paces on each seed and the tables show
# what the days' goals ask of a person.
#   person pace: one action a second, a hunt find every 5 s, 300 ms to react, one try a day. Every day should be won
#                at the first try, at least 10% over its goal, and the expert goal reached on fewer than 60% of the
#                days (it is a challenge, not a formality).
#   slower pace: one action every 1.5 s, a find every 7 s, up to three tries a day. Every day should be won within
#                three tries; the days that took the most tries, or were won closest to the goal, are the hardest.
# The runs go JOBS at a time (default 3), each on one core; the whole takes some ten minutes on an idle machine.
# usage: tools/balance_run.sh [build folder, default build/release]   (SEEDS="1 2 3" chooses the seeds; LOGS=DIR
#        prints the tables of an earlier run's logs again without playing)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/release}
seeds=${SEEDS:-1 2 3}
jobs=${JOBS:-3}
out=${LOGS:-}
if [ -z "$out" ]; then
    ninja -C "$dir" -j 3 game_bot content >"$dir.balance-build.log" 2>&1 || { tail -n 40 "$dir.balance-build.log"; exit 1; }
    out=$(mktemp -d "${TMPDIR:-/tmp}/embercook-balance.XXXXXX")
    echo "== logs in $out"
    run() { # name seed options...
        local name=$1 seed=$2
        shift 2
        "$root/tests/bot/run_bot.sh" "$dir/tests/game_bot" "$dir/content/main.pak" "$root/content/music" --seed "$seed" \
            "$@" >"$out/$name-$seed.log" 2>&1
        echo "$?" >"$out/$name-$seed.status"
    }
    started=$(date +%s)
    for seed in $seeds; do
        run person "$seed" --person-pace --tries 1 &
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        run slow "$seed" --person-pace --action-gap 1500 --find-gap 7000 --tries 3 &
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    done
    wait
    echo "== $(($(date +%s) - started)) s wall"
fi

# One row per day: goal, expert goal, and per seed the profit over the goal in % (x: lost, *: at the expert goal;
# on the slower pace the tries it took before the profit, and the last try's result).
table() { # name files...
    local name=$1
    shift
    awk -v name="$name" '
        FNR == 1 { ++s; seed[s] = FILENAME; sub(/.*-/, "", seed[s]); sub(/\.log$/, "", seed[s]) }
        /^day/ { for (i = 1; i < NF; ++i) v[$i] = $(i + 1)
                 d = $2 + 0; tries[s, d]++; won[s, d] = ($3 == "won"); goal[d] = v["goal"]; expert[d] = v["expert"]
                 margin[s, d] = v["goal"] > 0 ? 100 * (v["profit"] - v["goal"]) / v["goal"] : 0
                 atExpert[s, d] = v["profit"] >= v["expert"]; if (d > last) last = d }
        END {
            printf "%s pace\nday   goal  expert", name
            for (k = 1; k <= s; ++k) printf "   seed %-6s", seed[k]
            printf "\n"
            for (d = 1; d <= last; ++d) {
                printf "%3d  %5d  %6d", d, goal[d], expert[d]
                for (k = 1; k <= s; ++k) {
                    if (!((k, d) in tries)) { printf "   %-11s", "-"; continue }
                    cell = sprintf("%+5.0f%%%s%s", margin[k, d], won[k, d] ? "" : "x", atExpert[k, d] ? "*" : "")
                    if (name == "slower") cell = tries[k, d] "x " cell
                    printf "   %-11s", cell
                }
                printf "\n"
            }
        }' "$@"
}
summary() { # name files...
    local name=$1
    shift
    awk -v name="$name" '
        /^day/ { for (i = 1; i < NF; ++i) v[$i] = $(i + 1)
                 key = FILENAME SUBSEP $2; tries[key]++; won[key] = ($3 == "won")
                 low[key] = 10 * v["profit"] < 11 * v["goal"]; ex[key] = v["profit"] >= v["expert"]
                 m = v["goal"] > 0 ? 100 * (v["profit"] - v["goal"]) / v["goal"] : 0; margin[key] = m }
        END {
            for (k in tries) { ++days; if (won[k]) ++w; if (won[k] && tries[k] == 1) ++first; if (won[k] && !low[k]) ++wide
                               if (ex[k]) ++e; if (tries[k] > 1) ++retried }
            printf "%s pace: %d days played, %d won, %d at the first try, %d won 10%% or more over the goal, %d retried, %d at the expert goal (%.0f%%)\n",
                   name, days, w, first, wide, retried, e, days ? 100 * e / days : 0
        }' "$@"
}
hardest() { # files...: the days a slower person meets as the hardest, by tries and then by the margin of the win
    awk '/^day/ { for (i = 1; i < NF; ++i) v[$i] = $(i + 1)
                  d = $2 + 0; t[FILENAME, d]++; m[FILENAME, d] = v["goal"] > 0 ? 100 * (v["profit"] - v["goal"]) / v["goal"] : 0
                  w[FILENAME, d] = ($3 == "won"); f[FILENAME] = 1 }
         END { for (k in t) { split(k, p, SUBSEP); d = p[2]; n[d]++; tt[d] += t[k]; if (!w[k]) fail[d]++
                              if (!(d in worst) || m[k] < worst[d]) worst[d] = m[k] }
               for (d in n) printf "%d %d %.1f %d\n", d, tt[d], worst[d], fail[d] + 0 }' "$@" |
        sort -k2,2nr -k3,3n | head -n 8 |
        awk 'BEGIN { print "the hardest days at the slower pace (tries over all seeds, the closest win):" }
             { printf "  day %2d: %d tries, closest %+.0f%% over the goal%s\n", $1, $2, $3, ($4 > 0 ? ", " $4 " seed(s) not won in 3" : "") }'
}

person=() slow=()
for seed in $seeds; do person+=("$out/person-$seed.log") slow+=("$out/slow-$seed.log"); done
echo
table person "${person[@]}"
echo
table slower "${slow[@]}"
echo
summary person "${person[@]}"
summary slower "${slow[@]}"
hardest "${slow[@]}"

fail=0
for seed in $seeds; do
    for name in person slow; do
        status=$(cat "$out/$name-$seed.status")
        [ "$status" -eq 0 ] || { echo "FAILED: the $name run of seed $seed ended with status $status"; tail -n 3 "$out/$name-$seed.log"; fail=1; }
    done
done
read -r days first wide expert < <(awk '/^day/ { for (i = 1; i < NF; ++i) v[$i] = $(i + 1); ++n
                                             if ($3 == "won") { ++f; if (10 * v["profit"] >= 11 * v["goal"]) ++m }
                                             if (v["profit"] >= v["expert"]) ++e }
                                           END { print n + 0, f + 0, m + 0, e + 0 }' "${person[@]}")
nseeds=$(echo $seeds | wc -w)
[ "$days" -eq $((70 * nseeds)) ] && [ "$first" -eq "$days" ] || { echo "FAILED: person pace: not every day won at the first try"; fail=1; }
[ "$wide" -eq "$days" ] || { echo "FAILED: person pace: a day won by less than 10% over its goal"; fail=1; }
[ $((expert * 10)) -lt $((days * 6)) ] || { echo "FAILED: person pace: the expert goal reached on 60% of the days or more"; fail=1; }
read -r slowdays slowwon < <(awk '/^day/ { last[FILENAME, $2] = $3 }
                                   END { for (k in last) { ++n; if (last[k] == "won") ++w } print n + 0, w + 0 }' "${slow[@]}")
[ "$slowdays" -eq $((70 * nseeds)) ] && [ "$slowwon" -eq "$slowdays" ] ||
    { echo "FAILED: slower pace: a day not won within three tries"; fail=1; }
[ "$fail" -eq 0 ] && echo "== balance: every day won at both paces"
echo "== logs kept in $out"
exit "$fail"
