#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and ends the server after it; exits with the command's code.
# Usage: tools/with_display.sh WIDTHxHEIGHT command [arguments]
# The server picks a free display number itself (-displayfd), where a number chosen from the lock files beforehand
# (xvfb-run -a) can be one a server still runs on without its lock file: the command would then run on that other
# server, at its size. A server beaten to its number by another one starting at the same moment is started again.
# Without Xvfb the command runs with no display at all.
set -u
size=$1
shift
if ! command -v Xvfb >/dev/null 2>&1; then
    exec env -u DISPLAY "$@"
fi
# shellcheck source=xvfb_lib.sh
. "$(dirname "$0")/xvfb_lib.sh"
folder=$(mktemp -d "${TMPDIR:-/tmp}/display.XXXXXX") || exit 1
if ! start_xvfb "$folder" "$size"; then
    echo "with_display: the virtual X server did not start" >&2
    rm -rf "$folder"
    exit 1
fi
DISPLAY=":$xvfb_number" "$@"
code=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
rm -rf "$folder"
exit "$code"
