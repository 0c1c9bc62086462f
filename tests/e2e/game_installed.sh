#!/usr/bin/env bash
# The newcomer's install, word for word: a fresh copy of the checkout, `./play --version` in it without a display
# (which builds what ./play builds, and nothing more), then the README's install line and, at the end, its uninstall
# line, each run as written but for the prefix, a folder of the test's own. In between, the install is checked: the
# desktop entry and the software-centre metadata pass the freedesktop validators, every icon size is there (and the
# scalable one draws), the program is stripped, the manual page is sound and names every switch, this install's data
# folder and the version, the credits name licence files that lie beside them, and the installed program, started
# from an empty folder with a fresh home, reaches its title with its window's icon set and its music playing from
# the installed data. The uninstall must leave no file behind under the prefix.
# Usage: game_installed.sh <checkout> [screenshot folder]. Exits 77 without a display, a tool or a git checkout.
set -u

checkout=$1
shots=${2:-}
limit=60
name=installed
app_id=org.embercook.EmberCook

root=$(mktemp -d "${TMPDIR:-/tmp}/embercook-install.XXXXXX")
trap 'rm -rf "$root"' EXIT
bad() { echo "FAILED: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "SKIPPED: no X display"; exit 77; }
for tool in git desktop-file-validate appstreamcli groff rsvg-convert identify xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed (deps/packages.txt)"; exit 77; }
done
git -C "$checkout" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIPPED: $checkout is not a git checkout"; exit 77; }

# A fresh clone of the working tree as it stands (with what is not committed yet, without anything ignored: no
# build folder, no pack): what `git clone` gives a newcomer, for the code under test.
clone=$root/clone
mkdir -p "$clone"
(cd "$checkout" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | (cd "$clone" && tar -xf -) || bad "cannot copy the checkout"
readme=$clone/README.md
[ -f "$readme" ] && [ -x "$clone/play" ] || bad "the copy has no README.md or play"

# The README's two lines, as written there.
install_line=$(grep -m1 -E '^cmake --install build/release --prefix [^ ]+' "$readme" | sed -E 's/[[:space:]]+#.*$//')
[ -n "$install_line" ] || bad "the README has no install line"
uninstall_line=$(grep -oE "\`xargs [^\`]*install_manifest.txt\`" "$readme" | head -n 1 | tr -d '`')
[ -n "$uninstall_line" ] || bad "the README has no uninstall line"
readme_prefix=$(awk '{print $5}' <<<"$install_line")
prefix=$root/usr
# Only the prefix is the test's own.
install_line=${install_line/" --prefix $readme_prefix"/" --prefix $prefix"}
echo "install: $install_line"
echo "uninstall: $uninstall_line"

# ./play without a display: it builds and the program answers its version, no window needed.
started=$(date +%s)
told=$(cd "$clone" && env -u DISPLAY -u WAYLAND_DISPLAY ./play --version 2>"$root/play.err") ||
    { tail -n 40 "$root/play.err"; bad "./play --version failed"; }
told=$(tail -n 1 <<<"$told")
echo "./play --version: \"$told\" after $(($(date +%s) - started)) s"
(cd "$clone" && bash -c "$install_line") >"$root/install.log" 2>&1 || { cat "$root/install.log"; bad "the install line"; }
manifest=$clone/build/release/install_manifest.txt
[ -s "$manifest" ] || bad "the install wrote no record of its files"
grep -v "^$prefix/" "$manifest" && bad "the install's record names files outside the prefix"

program=$prefix/games/embercook
data=$prefix/share/games/embercook
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
doc=$prefix/share/doc/embercook
[ -x "$program" ] || bad "no program at $program"
[ -f "$data/main.pak" ] || bad "no main.pak in $data"
for track in 1 2 3 4; do [ -f "$data/music/music$track.ogg" ] || bad "no music$track.ogg in $data/music"; done
[ -f "$desktop" ] || bad "no desktop entry at $desktop"
[ -f "$metainfo" ] || bad "no metadata at $metainfo"

out=$(desktop-file-validate "$desktop" 2>&1) || bad "desktop-file-validate: $out"
# Warnings are failures too: software centres drop or demote what only passes with warnings.
out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || bad "appstreamcli validate: $out"
grep -qx "Exec=embercook" "$desktop" || bad "the desktop entry does not start the installed program by its name"
grep -qx "Icon=$app_id" "$desktop" || bad "the desktop entry's icon is not the installed one"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    bad "the metadata does not name the desktop entry"
# The program and the metadata tell the same version: the newest release listed is the one installed.
released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ -n "$released" ] || bad "the metadata lists no release"
[ "$told" = "embercook $released" ] || bad "the program says \"$told\", the metadata's release is $released"

# Every size desktops ask for, each square, and the scalable one a picture that draws.
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png
    [ -f "$icon" ] || bad "no ${size}x$size icon"
    got=$(identify -format '%w %h' "$icon" 2>/dev/null) || bad "the ${size}x$size icon is not a picture"
    [ "$got" = "$size $size" ] || bad "the ${size}x$size icon is $got"
done
scalable=$prefix/share/icons/hicolor/scalable/apps/$app_id.svg
[ -f "$scalable" ] || bad "no scalable icon"
rsvg-convert -w 100 -h 100 -o "$root/scalable.png" "$scalable" 2>/dev/null || bad "the scalable icon does not draw"

# Stripped: the symbols and debugging information stay with the build folder's program.
readelf -S -W "$program" | grep -qE ' \.(symtab|debug_[a-z]+) ' && bad "the installed program is not stripped"
man=$prefix/share/man/man6/embercook.6
[ -f "$man" ] || bad "no manual page at $man"
out=$(groff -man -ww -z "$man" 2>&1) || bad "groff: $out"
[ -z "$out" ] || bad "the manual page has faults: $out"
for section in NAME SYNOPSIS OPTIONS FILES ENVIRONMENT "EXIT STATUS"; do
    grep -qx "\.SH $section" "$man" || bad "the manual page has no $section"
done
grep -qx "\.I $data/" "$man" || bad "the manual page's FILES does not name this install's data folder $data/"
grep -q "^\.TH .*\"Ember Cook ${released}\"" "$man" || bad "the manual page's .TH line does not carry the version"
# Every switch the program's usage text names is in the manual page, and every variable the program reads.
usage=$("$program" --help 2>&1) || bad "embercook --help failed: $usage"
switches=$(grep -oE '^  -{1,2}[a-z]+' <<<"$usage" | tr -d ' ')
[ -n "$switches" ] || bad "embercook --help names no switch: $usage"
for switch in $switches; do
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$switch")" "$man" || bad "the manual page does not name $switch"
done
for variable in ZEST_VIDEO ZEST_AUDIO ZEST_RENDERER ZEST_RANDOM_SEED ZEST_DEBUG_OUTPUT DISPLAY WAYLAND_DISPLAY; do
    grep -q "^\.BI\? $variable" "$man" || bad "the manual page's ENVIRONMENT does not name $variable"
done
# The credits are written for the folder they lie in: every licence file they name is beside them.
[ -f "$doc/CREDITS" ] || bad "no credits in $doc"
grep -qi "this folder" "$doc/CREDITS" || bad "the installed credits do not speak of the folder they are in"
named=$(grep -oE '[a-z0-9-]+\.copyright' "$doc/CREDITS" | sort -u)
[ -n "$named" ] || bad "the credits name no licence file"
for file in $named; do
    [ -s "$doc/$file" ] || bad "the credits name $file, which is not installed beside them"
    grep -q "License:" "$doc/$file" || bad "$file holds no licence text"
done
echo "installed: program (stripped), data, desktop entry and metadata valid, icons 16 to 256 and scalable," \
    "manual page, credits with $(wc -w <<<"$named") licence files"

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
# Docks and task switchers show the game's own icon, not a generic one.
xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (64 x 64)' || fail "the window has no icon: $(xprop -id "$wid" _NET_WM_ICON)"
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

# The README's uninstall line, as written, from the checkout's folder: every file the install wrote goes.
(cd "$clone" && bash -c "$uninstall_line") || fail "the uninstall line failed"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "the uninstall left files behind: $left"
echo "PASSED: ./play's build installed under $prefix by the README's line, started from an empty folder, title" \
    "reached with its icon, music played (peak $peak), removed by the README's line"
exit 0
