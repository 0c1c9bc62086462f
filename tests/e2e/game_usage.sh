#!/usr/bin/env bash
# The game's command line: --help prints the usage and --version the program's name and version on standard output
# and end with code 0; an unknown switch, or a known one with a value it cannot take, is named with the usage on
# standard error and ends with code 2, before any window opens (no display needed).
# Usage: game_usage.sh <embercook> <version>
set -u
app=$1
version=$2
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
echo "PASSED: --help, --version, an unknown switch and bad values"
exit 0
