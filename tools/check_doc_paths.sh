#!/usr/bin/env bash
# Fails when the coding conventions name a file or folder that does not exist: a reader who follows a stale path
# from the conventions finds nothing and guesses. Paths are the back-quoted words with a slash in them; a word with
# <placeholders> is a pattern, not a path, and is skipped.
set -u
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
status=0
while IFS=: read -r line word; do
    path=${word//\`/}
    case $path in *'<'*|*'*'*|http*|-*) continue ;; esac
    if [ ! -e "$path" ]; then
        echo "CODINGSTYLE.md:$line names $path, which does not exist"
        status=1
    fi
done < <(grep -on '`[A-Za-z0-9_.<>*/-]*/[A-Za-z0-9_.<>*/-]*`' CODINGSTYLE.md)
[ $status -eq 0 ] && echo "every path CODINGSTYLE.md names exists"
exit $status
