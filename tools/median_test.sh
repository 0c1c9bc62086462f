#!/usr/bin/env bash
# The measuring tool's median over a table of even and odd numbers of rounds, figures in any order, whole and
# with decimals, and its summary line giving the same median as its table.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=median_lib.sh
. "$here/median_lib.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# figures (space separated) | median expected
cases=(
    "451|451"
    "520 451|485.5"
    "600 451 520|520"
    "451 600 520 700|560"
    "3 1 2 5 4|3"
    "10 9 8 7 6 5|7.5"
    "12.345 12.346|12.3455"
    "0.1 0.2|0.15"
    "2.500 1.250 9.000|2.500"
    "-1 1|0"
)
for c in "${cases[@]}"; do
    figures=${c%|*} want=${c#*|}
    tr ' ' '\n' <<<"$figures" >"$dir/figures"
    got=$(median_of "$dir/figures")
    [ "$got" = "$want" ] || { echo "median of $figures: got $got, want $want"; failed=1; }
done
got=$(median_of "$dir/none")
[ "$got" = - ] || { echo "median of no file: got $got, want -"; failed=1; }

# The summary line and the table read the same median of one figure (the case that printed two).
printf '451\n600\n520\n700\n' >"$dir/game.input_ms"
line=$(summary_of "$dir/game.input_ms" "first screen taking input")
table=$(median_of "$dir/game.input_ms")
case $line in *" median $(printf '%8s' "$table") "*) ;; *) echo "summary line: $line, table: $table"; failed=1 ;; esac
[ "$table" = 560 ] || { echo "table median $table, want 560"; failed=1; }

[ "$failed" = 0 ] && echo "median: all cases agree"
exit "$failed"
