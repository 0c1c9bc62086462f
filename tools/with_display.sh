#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and ends the server after it; exits with the command's code.
# Usage: tools/with_display.sh WIDTHxHEIGHT command [arguments]
# The server picks a free display number itself (-displayfd), where a number chosen from the lock files beforehand
# (xvfb-run -a) can be one a server still runs on without its lock file: the command would then run on that other
# server, at its size. -noreset: the server would otherwise reset whenever its last client leaves, dropping a program
# that is connecting at that moment. Without Xvfb the command runs with no display at all.
set -u
size=$1
shift
if ! command -v Xvfb >/dev/null 2>&1; then
    exec env -u DISPLAY "$@"
fi
folder=$(mktemp -d "${TMPDIR:-/tmp}/display.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$folder/number" >"$folder/log" 2>&1 &
server=$!
for _ in $(seq 200); do
    [ -s "$folder/number" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
number=$(head -n 1 "$folder/number" 2>/dev/null)
if [ -z "$number" ]; then
    echo "with_display: the virtual X server did not start:" >&2
    cat "$folder/log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$folder"
    exit 1
fi
DISPLAY=":$number" "$@"
code=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$folder"
exit "$code"
