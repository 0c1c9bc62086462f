#!/usr/bin/env bash
# The real game (headless) started beside a main.pak that is missing, empty, cut short, damaged, random, a folder, a
# device or a pipe, and beside one whose picture of the "Game" group (loaded by the loading thread), whose manifest, or
# whose manifest's name in its directory is damaged: each time the game must end within the limit with exit code 1
# and say on standard error what is wrong, naming main.pak and the folder for a data file it cannot use, and no
# other file's absence before it.
# Usage: game_data_damaged.sh <embercook> <main.pak>
set -u

app=$1
pak=$2
limit=30
fail() { echo "FAILED: $*"; exit 1; }
[ -x "$app" ] || fail "no program at $app"
[ -f "$pak" ] || fail "no main.pak at $pak"
command -v python3 >/dev/null 2>&1 || { echo "SKIPPED: python3 is not installed"; exit 77; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/embercook-data.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/home/config XDG_DATA_HOME=$tmp/home/data XDG_CACHE_HOME=$tmp/home/cache
export XDG_RUNTIME_DIR=$tmp/run ZEST_VIDEO=headless ZEST_AUDIO=null
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# damage PAK NAME HOW: damages that packed file (names as the pack spells them, with or without the extension):
# "middle" changes a few bytes in its middle, "start" its first bytes, "name" a letter of its name in the
# directory, so that the pack no longer holds a file of that name.
damage() {
    python3 - "$1" "$2" "$3" <<'EOF'
import struct, sys
path, wanted, how = sys.argv[1], sys.argv[2].lower(), sys.argv[3]
data = bytearray(open(path, 'rb').read())
plain = bytes(b ^ 0xA9 for b in data[:1 << 20])
pos, offset = 8, 0
entries = []
while plain[pos] & 0x80 == 0:
    n = plain[pos + 1]
    name = plain[pos + 2:pos + 2 + n].decode('latin-1').replace('\\', '/').lower()
    size = struct.unpack_from('<I', plain, pos + 2 + n)[0]
    entries.append((name, offset, size, pos + 2))
    offset += size
    pos += 2 + n + 4 + 8
start = pos + 1
for name, off, size, at in entries:
    if name == wanted or name.rsplit('.', 1)[0] == wanted:
        if how == 'name':
            data[at] ^= 0x01
        else:
            first = start + off + (0 if how == 'start' else size // 2)
            for i in range(8):
                data[first + i] ^= 0x5A
        open(path, 'wb').write(data)
        sys.exit(0)
sys.exit('no ' + wanted + ' in the pack')
EOF
}

# run CASE EXPECTED: the game in $tmp/CASE, which must end with code 1 and print EXPECTED (and main.pak's folder).
run() {
    local dir=$tmp/$1 expected=$2 started code
    cd "$dir" || fail "$1: no folder"
    started=$(date +%s%N)
    timeout -s KILL "$limit" "$app" >"$tmp/out.txt" 2>"$tmp/err.txt"
    code=$?
    local ms=$(( ($(date +%s%N) - started) / 1000000 ))
    [ "$code" -ne 137 ] || fail "$1: still running after $limit s"
    [ "$code" -eq 1 ] || { cat "$tmp/err.txt"; fail "$1: exit code $code, not 1"; }
    grep -qF "$expected" "$tmp/err.txt" || { cat "$tmp/err.txt"; fail "$1: no \"$expected\" on standard error"; }
    # Only what is wrong: the texts' file is inside the data, so its absence says nothing new and comes first.
    grep -q "Language file" "$tmp/err.txt" && { cat "$tmp/err.txt"; fail "$1: a missing language file is reported"; }
    echo "$1: ended after $ms ms with code 1: $(grep -m 1 'FATAL ERROR' "$tmp/err.txt")"
}

for c in missing empty cut damaged random folder device pipe picture manifest unlisted; do mkdir -p "$tmp/$c"; done
: >"$tmp/empty/main.pak"
size=$(stat -c %s "$pak")
head -c $((size / 2)) "$pak" >"$tmp/cut/main.pak"
cp "$pak" "$tmp/damaged/main.pak"
printf 'PK\003\004' | dd of="$tmp/damaged/main.pak" conv=notrunc status=none
head -c 65536 /dev/urandom >"$tmp/random/main.pak"
mkdir "$tmp/folder/main.pak"
ln -s /dev/zero "$tmp/device/main.pak"
mkfifo "$tmp/pipe/main.pak"
cp "$pak" "$tmp/picture/main.pak"
damage "$tmp/picture/main.pak" images/devices/battery middle || fail "cannot damage the picture"
cp "$pak" "$tmp/manifest/main.pak"
damage "$tmp/manifest/main.pak" properties/resources.xml start || fail "cannot damage the manifest"
cp "$pak" "$tmp/unlisted/main.pak"
damage "$tmp/unlisted/main.pak" properties/resources.xml name || fail "cannot rename the manifest"

for c in missing empty cut damaged random folder device pipe; do
    case $c in
    missing) words="main.pak was not found in the folder $tmp/$c." ;;
    empty) words="main.pak in the folder $tmp/$c is empty." ;;
    cut) words="main.pak in the folder $tmp/$c is incomplete" ;;
    damaged | random) words="main.pak in the folder $tmp/$c is damaged" ;;
    folder | device | pipe) words="main.pak in the folder $tmp/$c is not a file" ;;
    esac
    run "$c" "$words"
done
# A file inside the pack that cannot be used: the pack is named as damaged, with its folder and the file.
run picture "main.pak in the folder $tmp/picture is damaged: the file images/devices/battery."
run manifest "main.pak in the folder $tmp/manifest is damaged: the file properties/resources.xml in it cannot be used"
run unlisted "main.pak in the folder $tmp/unlisted is damaged: properties/resources.xml is missing from it."
echo "PASSED"
