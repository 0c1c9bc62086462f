# The one median of the measuring tool, for its summary lines and its table alike: the middle value of an odd
# number of figures (as it was recorded), the mean of the two middle ones of an even number (up to ten
# significant digits, no trailing zeros). Sourced by tools/measure_game.sh; tools/median_test.sh checks it.

# The awk function median(v, n) over v[1..n] sorted in ascending order, for awk programs that print more beside it.
median_awk='function median(v, n) {
    if (n < 1) return "-"
    if (n % 2) return v[(n + 1) / 2]
    return sprintf("%.10g", (v[n / 2] + v[n / 2 + 1]) / 2)
}'

# median_of FILE: the median of the figures in the file, one a line, or - when there is none.
median_of() {
    [ -f "$1" ] || { echo -; return; }
    sort -g "$1" | awk "$median_awk"'{ v[NR] = $1 } END { print median(v, NR) }'
}

# summary_of FILE WHAT: one line with the least, the median and the greatest of the figures in the file; nothing
# when there is no file.
summary_of() {
    [ -f "$1" ] || return 0
    sort -g "$1" | awk -v what="$2" "$median_awk"'{ v[NR] = $1 } END {
        printf "%-38s min %8s  median %8s  max %8s\n", what, v[1], median(v, NR), v[NR] }'
}
