#!/usr/bin/env bash
# The game's command line: --help prints the usage and --version the program's name and version on standard output
# and end with code 0; an unknown switch, or a known one with a value it cannot take, is named with the usage on
# standard error and ends with code 2, before any window opens (no display needed).
# The switches the usage names are the ones the program takes and the ones the manual page and the README name.
# Usage: game_usage.sh <embercook> <version> <manual page source> <README>
set -u
app=$1
version=$2
man=$3
readme=$4
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run() { env -u DISPLAY XDG_RUNTIME_DIR="$home" XDG_DATA_HOME="$home" XDG_CONFIG_HOME="$home" XDG_CACHE_HOME="$home" \
        ZEST_AUDIO=none "$app" "$@" >"$home/out.txt" 2>"$home/err.txt"; }
fail() { echo "FAILED: $*"; echo "--- stdout"; cat "$home/out.txt"; echo "--- stderr"; cat "$home/err.txt"; exit 1; }

run --help
code=$?
[ "$code" = 0 ] || fail "--help ended with code $code"
grep -q '^Usage: embercook ' "$home/out.txt" || fail "--help printed no usage"
grep -q -- '-demofile=FILE' "$home/out.txt" || fail "the usage does not list -demofile"
[ ! -s "$home/err.txt" ] || fail "--help wrote to standard error"

run --no-such-switch
code=$?
[ "$code" = 2 ] || fail "an unknown switch ended with code $code"
grep -q 'Invalid command line parameter: --no-such-switch' "$home/err.txt" || fail "the unknown switch was not named"
grep -q '^Usage: embercook ' "$home/err.txt" || fail "no usage after the unknown switch"
grep -q 'FATAL' "$home/err.txt" && fail "an unknown switch is a usage error, not a fatal one"

run --version
code=$?
[ "$code" = 0 ] || fail "--version ended with code $code"
[ "$(cat "$home/out.txt")" = "embercook $version" ] || fail "--version did not print \"embercook $version\""
[ ! -s "$home/err.txt" ] || fail "--version wrote to standard error"

# Each refused before anything starts (a value given to a switch that takes none, an empty one too, and to the help
# or the version as well): nothing is recorded, played or written to the terminal as debug output.
for arg in -playnum=abc -recnum=-5 -debugoutput=no -demofile= -debugoutput= --help=1 --version=2; do
    run "$arg"
    code=$?
    [ "$code" = 2 ] || fail "$arg ended with code $code"
    switch=${arg%%=*}
    value=${arg#*=}
    grep -qF "invalid value for $switch: \"$value\"" "$home/err.txt" || fail "$arg: the switch and its value not named"
    grep -q 'Invalid command line parameter' "$home/err.txt" && fail "$arg was called an unknown switch"
done
[ -z "$(find "$home" -name '*.dmo')" ] || fail "a refused command line left a demo behind"

# A debug-output value the program does not understand is named (and the output left off); a word it knows is not.
ZEST_DEBUG_OUTPUT=maybe run --version
grep -qF 'unknown ZEST_DEBUG_OUTPUT value "maybe"' "$home/err.txt" || fail "ZEST_DEBUG_OUTPUT=maybe was not named"
for value in no FALSE Off 0 yes; do
    ZEST_DEBUG_OUTPUT=$value run --version
    [ ! -s "$home/err.txt" ] || fail "ZEST_DEBUG_OUTPUT=$value was called unknown"
done

# Every way of asking for help is answered alike, in any case.
run --help
cp "$home/out.txt" "$home/help.txt"
for arg in -help -h '-?' -HELP --Help -H; do
    run "$arg"
    code=$?
    [ "$code" = 0 ] || fail "$arg ended with code $code"
    cmp -s "$home/out.txt" "$home/help.txt" || fail "$arg did not print the usage --help prints"
done

# One list of switches: each one the usage names (the first column of its lines, "-demofile=FILE" as -demofile) is
# known to the program (given an empty value it is refused as that switch, not as an unknown one), and the manual
# page's options and the README name exactly these.
usage=$(sed -nE 's/^  (-[^ ,]*(, -[^ ,]*)*).*/\1/p' "$home/help.txt" | sed 's/, /\n/g' | sed 's/=.*//' | sort -u)
[ "$(wc -l <<<"$usage")" -ge 10 ] || fail "the usage names too few switches: $usage"
for switch in $usage; do
    run "$switch="
    code=$?
    [ "$code" = 2 ] && grep -qF "invalid value for $switch: \"\"" "$home/err.txt" ||
        fail "$switch, which the usage names, is not a switch the program knows (code $code)"
done
# The manual page's options: the switches in bold on the line after each .TP of its OPTIONS section.
manual=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$man" | sed -n '/^\.TP/{n;p}' | grep -oE '\\-(\\-)?[a-z?]+' |
         sed 's/\\//g' | sort -u)
[ "$manual" = "$usage" ] || fail "the manual page's options differ from the usage's switches:
$(diff <(echo "$usage") <(echo "$manual"))"
for switch in $usage; do
    grep -qE -- "\`$(sed 's/[?]/[?]/g' <<<"$switch")[\`=]" "$readme" || fail "the README does not name $switch"
done
echo "PASSED: --help, --version, an unknown switch, bad values, and one list of switches in the usage, the manual page and the README"
exit 0
