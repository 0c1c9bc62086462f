#!/usr/bin/env bash
# The newcomer's install, word for word, from the build folder under test (nothing is compiled a second time): the
# checkout's `./play --version`, run without a display on a copy of the script whose build folder is that one,
# answers the version, and the build it asks for makes every file of the build folder that the install copies; then
# the README's two install lines, the system's and the one user's, each run as written but for the prefix (folders of
# the test's own, the system's given relative to the folder the line runs in), each leaving its own list of what it
# wrote. In between, the first install is checked: the desktop entry and the software-centre metadata pass the
# freedesktop validators, every icon size is there (and the scalable one draws), the program is stripped, the manual
# page is sound and names every switch, this install's data folder (absolute) and the version, the credits name
# licence files that lie beside them, and the installed program, started from an empty folder with a fresh home,
# reaches its title with its window's icon set and its music playing from the installed data. At the end each of
# the README's uninstall lines removes its own install, every file of it, and nothing of the other.
# Usage: game_installed.sh <checkout> <build folder> [screenshot folder]. Exits 77 without a display or a tool.
set -u
# On an X server of its own when Xvfb is there: it clicks at screen positions and reads the screen back, so it runs
# beside the other tests instead of alone.
if [ -z "${EMBERCOOK_OWN_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    EMBERCOOK_OWN_DISPLAY=1 exec "$(dirname "$0")/../../tools/with_display.sh" 1024x768 "$0" "$@"
fi

checkout=$1
build=$(cd "$2" && pwd) || { echo "FAILED: no build folder $2"; exit 1; }
shots=${3:-}
limit=60
name=installed
app_id=org.embercook.EmberCook

root=$(mktemp -d "${TMPDIR:-/tmp}/embercook-install.XXXXXX") || { echo "FAILED: no temporary folder"; exit 1; }
# The installs write cmake's own list into the build folder: the one there before is put back at the end.
kept_list=$build/install_manifest.txt
[ -f "$kept_list" ] && cp "$kept_list" "$root/kept_list"
end_install() {
    if [ -f "$root/kept_list" ]; then cp "$root/kept_list" "$kept_list"; else rm -f "$kept_list"; fi
    rm -rf "$root"
}
trap end_install EXIT
bad() { echo "FAILED: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "SKIPPED: no X display"; exit 77; }
for tool in ninja desktop-file-validate appstreamcli groff rsvg-convert identify xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed (deps/packages.txt)"; exit 77; }
done
readme=$checkout/README.md
[ -f "$readme" ] && [ -x "$checkout/play" ] || bad "the checkout has no README.md or play"
[ -f "$build/build.ninja" ] || bad "$build is not a build folder"

# The README's lines, as written there: the two installs and the two uninstalls, in the order it gives them.
mapfile -t install_lines < <(grep -E '^cmake --install build/release --prefix [^ ]+' "$readme" |
    sed -E 's/[[:space:]]+#.*$//')
mapfile -t uninstall_lines < <(grep -E '^(sudo )?xargs .*install_manifest\.txt' "$readme" | sed -E 's/[[:space:]]+#.*$//')
[ ${#install_lines[@]} -eq 2 ] || bad "the README has ${#install_lines[@]} install lines, not the system's and the user's"
[ ${#uninstall_lines[@]} -eq 2 ] || bad "the README has ${#uninstall_lines[@]} uninstall lines, not one for each install"

# ./play without a display, on a copy of the script whose build folder is the one under test. cmake's builds are
# recorded and only shown (a dry run, listing what is out of date), so the program answers from that folder.
clone=$root/clone
mkdir -p "$clone/build" "$root/bin" || bad "cannot make $clone"
cp -p "$checkout/play" "$clone/" && cp -pr "$checkout/deps" "$clone/" || bad "cannot copy play and deps/"
ln -s "$build" "$clone/build/release" || bad "cannot link the build folder"
real_cmake=$(command -v cmake) || bad "no cmake"
{
    echo '#!/usr/bin/env bash'
    echo 'if [ "${1:-}" = --build ] && [[ " $* " != *" --target help "* ]]; then'
    echo "    printf '%s\\n' \"\$*\" >>'$root/play_builds.txt'"
    echo "    exec '$real_cmake' \"\$@\" -- -n"
    echo 'fi'
    echo "exec '$real_cmake' \"\$@\""
} >"$root/bin/cmake" && chmod +x "$root/bin/cmake" || bad "cannot write the recording cmake"
started=$(date +%s)
(cd "$clone" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$root/bin:$PATH" ./play --version) >"$root/play.out" 2>&1 ||
    { tail -n 40 "$root/play.out"; bad "./play --version failed"; }
told=$(tail -n 1 "$root/play.out")
echo "./play --version: \"$told\" after $(($(date +%s) - started)) s"
# (A dry run shows the check of the globbed folders, and so cmake's run after it, whatever the check would find.)
steps=$(grep -E '^\[[0-9]+/[0-9]+\] ' "$root/play.out" |
    grep -cvE 'copy_if_different|Re-checking globbed directories|Re-running CMake')
[ "$steps" -eq 0 ] || echo "note: $build is not up to date ($steps steps to do): the install takes what it has"
[ "$(wc -l <"$root/play_builds.txt")" = 1 ] || bad "./play ran not one build: $(cat "$root/play_builds.txt")"
play_targets=$(sed -E 's/.* --target ([^-]+)( -.*)?$/\1/' "$root/play_builds.txt")
echo "./play builds: $play_targets"
# Every file of the build folder that the install copies and the build tool makes is made by ./play's build (the
# ones filled in when configuring or installing are no build tool's).
# shellcheck disable=SC2086
ninja -C "$build" -t graph $play_targets 2>"$root/graph.err" >"$root/graph.dot" ||
    bad "ninja cannot show ./play's build: $(cat "$root/graph.err")"
sed -n 's/^"[^"]*" \[label="\([^"]*\)"\]$/\1/p' "$root/graph.dot" >"$root/play_made.txt"
copied=$(find "$build" -name cmake_install.cmake -exec grep -ho "\"$build/[^\"\$]*\"" {} + | tr -d '"' |
    grep -v '/cmake_install\.cmake$' | sort -u)
[ -n "$copied" ] || bad "the install copies nothing from $build"
for file in $copied; do
    relative=${file#"$build"/}
    ninja -C "$build" -t query "$relative" >/dev/null 2>&1 || continue
    grep -qxF "$relative" "$root/play_made.txt" || bad "the install copies $relative, which ./play's build does not make"
done
echo "the install copies $(wc -w <<<"$copied") files of $build, each made by ./play's build or filled in by cmake"

# The README's lines, run in a folder whose build/release is the build folder under test: the system's prefix
# relative to it, the user's home a folder of the test's own.
work=$root/work
home=$root/home
mkdir -p "$work/build" "$home" && ln -s "$build" "$work/build/release" || bad "cannot make $work"
system_line=${install_lines[0]}
user_line=${install_lines[1]}
system_prefix=$(awk '{print $5}' <<<"$system_line")
user_prefix=$(awk '{print $5}' <<<"$user_line")
[[ "$user_prefix" == "~/"* ]] || bad "the second install line is not the one user's (its prefix is $user_prefix)"
system_line=${system_line/" --prefix $system_prefix"/" --prefix usr"}
prefix=$work/usr
user_home_prefix=$home/${user_prefix#"~/"}
# Each uninstall line names the prefix of its install; the test's own prefixes take their place, absolute.
system_uninstall=$(sed -E 's/^sudo //' <<<"${uninstall_lines[0]}")
user_uninstall=${uninstall_lines[1]}
[[ "$system_uninstall" == *" $system_prefix/"* ]] || bad "the first uninstall line is not for $system_prefix"
[[ "$user_uninstall" == *" $user_prefix/"* ]] || bad "the second uninstall line is not for $user_prefix"
system_uninstall=${system_uninstall/" $system_prefix/"/" $prefix/"}
echo "install: $system_line, then $user_line (HOME=$home)"
echo "uninstall: $user_uninstall, then $system_uninstall"
(cd "$work" && bash -c "$system_line") >"$root/install.log" 2>&1 || { cat "$root/install.log"; bad "the install line"; }
(cd "$work" && HOME=$home bash -c "$user_line") >"$root/install_user.log" 2>&1 ||
    { cat "$root/install_user.log"; bad "the one user's install line"; }

# Each install lists every file it wrote, by its absolute name, itself among them, in its data folder.
for p in "$prefix" "$user_home_prefix"; do
    list=$p/share/games/embercook/install_manifest.txt
    [ -s "$list" ] || bad "the install under $p left no list of its files in its data folder"
    diff <(sort "$list") <(find "$p" ! -type d | sort) >"$root/list.diff" ||
        bad "the list of the install under $p is not the files it wrote: $(cat "$root/list.diff")"
done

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
trap 'cleanup; end_install' EXIT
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

# The README's uninstall lines, from another folder: the user's install goes, every file of it, and the system's
# stays as it was; then the system's goes.
find "$prefix" ! -type d | sort >"$root/system_files.txt"
(cd "$root" && HOME=$home bash -c "$user_uninstall") || fail "the one user's uninstall line failed"
left=$(find "$user_home_prefix" ! -type d)
[ -z "$left" ] || fail "the one user's uninstall left files behind: $left"
diff "$root/system_files.txt" <(find "$prefix" ! -type d | sort) || fail "the one user's uninstall changed the other install"
(cd "$root" && bash -c "$system_uninstall") || fail "the system's uninstall line failed"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "the uninstall left files behind: $left"
echo "PASSED: ./play's build installed under $prefix and $user_home_prefix by the README's lines, started from an" \
    "empty folder, title reached with its icon, music played (peak $peak), each install removed by its own line"
exit 0
