#!/usr/bin/env bash
# The game installed as a player's system installs it: the build's install script run into a fresh prefix, the
# desktop entry and the software-centre metadata checked by the freedesktop validators, every icon size present and
# square, the program stripped, the manual page sound and naming every switch, then the installed program started
# from an empty folder with a fresh home until its title, its music playing from the installed data. The build
# folder is left as it was: its install_manifest.txt records the user's own install (perhaps made by the superuser).
# Usage: game_installed.sh <cmake> <build folder> [screenshot folder]. Exits 77 without a display or tool.
set -u

cmake=$1
build=$2
shots=${3:-}
limit=60
name=installed
app_id=org.embercook.EmberCook

root=$(mktemp -d "${TMPDIR:-/tmp}/embercook-prefix.XXXXXX")
trap 'rm -rf "$root"' EXIT
bad() { echo "FAILED: $*"; exit 1; }
# Installed under a folder of its own, so the test sees only what the install put there. `cmake --install` writes
# its record of the installed files into the build folder, over the user's; a copy of the install script writing
# that record here does the same install and leaves the build folder alone.
prefix=$root/usr
manifest=$build/install_manifest.txt
record() { stat -c '%s %Y %U' "$manifest" 2>/dev/null; cksum "$manifest" 2>/dev/null; }
manifest_before=$(record)
sed -E 's|^file\(WRITE ".*/\$\{CMAKE_INSTALL_MANIFEST\}"|file(WRITE "'"$root"'/${CMAKE_INSTALL_MANIFEST}"|' \
    "$build/cmake_install.cmake" >"$root/cmake_install.cmake" || bad "no install script in $build"
grep -q "^file(WRITE \"$root/" "$root/cmake_install.cmake" || bad "the install script's record is not where it was"
"$cmake" "-DCMAKE_INSTALL_PREFIX=$prefix" -P "$root/cmake_install.cmake" >"$root/install.log" 2>&1 ||
    { cat "$root/install.log"; bad "the install script"; }
[ "$(record)" = "$manifest_before" ] || bad "the install changed $manifest"
[ -s "$root/install_manifest.txt" ] || bad "the install wrote no record of its files"
program=$prefix/games/embercook
data=$prefix/share/games/embercook
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
[ -x "$program" ] || bad "no program at $program"
[ -f "$data/main.pak" ] || bad "no main.pak in $data"
for track in 1 2 3 4; do [ -f "$data/music/music$track.ogg" ] || bad "no music$track.ogg in $data/music"; done
[ -f "$desktop" ] || bad "no desktop entry at $desktop"
[ -f "$metainfo" ] || bad "no metadata at $metainfo"

command -v desktop-file-validate >/dev/null 2>&1 || bad "desktop-file-validate is missing (deps/packages.txt)"
command -v appstreamcli >/dev/null 2>&1 || bad "appstreamcli is missing (deps/packages.txt)"
out=$(desktop-file-validate "$desktop" 2>&1) || bad "desktop-file-validate: $out"
# Warnings are failures too: software centres drop or demote what only passes with warnings.
out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || bad "appstreamcli validate: $out"
grep -qx "Exec=embercook" "$desktop" || bad "the desktop entry does not start the installed program by its name"
grep -qx "Icon=$app_id" "$desktop" || bad "the desktop entry's icon is not the installed one"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    bad "the metadata does not name the desktop entry"
# The program and the metadata tell the same version: the newest release listed is the one installed.
mkdir -p "$root/home"
told=$(env -u DISPLAY HOME="$root/home" XDG_CONFIG_HOME="$root/home" XDG_DATA_HOME="$root/home" \
       XDG_CACHE_HOME="$root/home" XDG_RUNTIME_DIR="$root/home" "$program" --version) ||
    bad "embercook --version failed"
released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ -n "$released" ] || bad "the metadata lists no release"
[ "$told" = "embercook $released" ] || bad "the program says \"$told\", the metadata's release is $released"

for size in 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png
    [ -f "$icon" ] || bad "no ${size}x$size icon"
    got=$(identify -format '%w %h' "$icon" 2>/dev/null) || bad "the ${size}x$size icon is not a picture"
    [ "$got" = "$size $size" ] || bad "the ${size}x$size icon is $got"
done

# Stripped: the symbols and debugging information stay with the build folder's program.
readelf -S -W "$program" | grep -qE ' \.(symtab|debug_[a-z]+) ' && bad "the installed program is not stripped"
man=$prefix/share/man/man6/embercook.6
[ -f "$man" ] || bad "no manual page at $man"
command -v groff >/dev/null 2>&1 || bad "groff is missing (deps/packages.txt)"
out=$(groff -man -ww -z "$man" 2>&1) || bad "groff: $out"
[ -z "$out" ] || bad "the manual page has faults: $out"
for section in NAME SYNOPSIS OPTIONS FILES ENVIRONMENT; do
    grep -qx "\.SH $section" "$man" || bad "the manual page has no $section"
done
# Every switch the program's usage text names is in the manual page.
usage=$("$program" --help 2>&1) || bad "embercook --help failed: $usage"
switches=$(grep -oE '^  -{1,2}[a-z]+' <<<"$usage" | tr -d ' ')
[ -n "$switches" ] || bad "embercook --help names no switch: $usage"
for switch in $switches; do
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$switch")" "$man" || bad "the manual page does not name $switch"
done
echo "installed: program (stripped), data, desktop entry and metadata valid, icons 48 to 256, manual page"

# Started from an empty folder, far from any checkout: the program finds its data from where it lies.
app=$program
content=$data
# shellcheck source=game_lib.sh
. "$(dirname "$0")/game_lib.sh"
trap 'cleanup; rm -rf "$root"' EXIT
export ZEST_AUDIO=capture:$tmp/sound.wav
mkdir -p "$tmp/empty"
cd "$tmp/empty" || fail "cannot enter an empty folder"
start_game
[ "$(readlink "/proc/$pid/cwd")" = "$(cd "$data" && pwd -P)" ] ||
    fail "the game runs in $(readlink "/proc/$pid/cwd"), not in its installed data folder"
until_shown "the loading screen with its continue link" link_ready
click 400 444
until_shown "the name prompt" name_prompt
x type --window "$wid" --delay 60 "Ines" || fail "xdotool could not type"
x key --window "$wid" Return || fail "xdotool could not press Return"
until_shown "the title menu" title
keep installed_title

# Ended in order (as the window's close does), so the sound capture is complete; the title music must be in it.
kill -TERM "$pid"
for _ in $(seq $((limit * 5))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the game did not end after SIGTERM"
wait "$pid" 2>/dev/null
pid=
peak=$(python3 - "$tmp/sound.wav" <<'EOF'
import array, sys, wave
with wave.open(sys.argv[1]) as w:
    frames = array.array("h", w.readframes(w.getnframes()))
print(max((abs(v) for v in frames), default=0))
EOF
) || fail "the sound capture cannot be read"
[ "${peak:-0}" -gt 1000 ] || fail "the installed game played no music (peak sample $peak)"
[ -s "$XDG_DATA_HOME/Quillbrook/CookEmber/players.dat" ] || fail "the player's file is not in the XDG data folder"
[ -e "$data/players.dat" ] && fail "the game wrote into its installed data folder"
echo "PASSED: installed under $prefix, started from an empty folder, title reached, music played (peak $peak)"
exit 0
