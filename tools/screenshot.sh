#!/usr/bin/env bash
# Photographs the desktop program on a virtual X display: starts Xvfb and a window manager, runs
# tarvelo on copies of the pictures given (in a scratch folder, so no output file lands beside
# them), presses the keys given in its main window, saves a screenshot and closes the program
# through its menu.
#
#   tools/screenshot.sh [-o SHOT.png] [-w] [-k KEYS]... [-d FOLDER] [PICTURE...]
#     -o SHOT.png   where the screenshot goes (default build/screenshot.png)
#     -w            only the main window (menu bar and display), not the whole screen
#     -k KEYS       xdotool key names pressed in the main window, e.g. -k Tab -k "Right space"
#     -d FOLDER     run the program in FOLDER and keep it (its TARVELO.TVL, the files written)
#
# Installs what it needs (tools/setup.sh with xvfb, xdotool, imagemagick and openbox) when run
# as root and something is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

shot="$here/build/screenshot.png"
window_only=0
keys=()
folder=""
while getopts "o:wk:d:" option; do
    case $option in
        o) shot=$(realpath -m "$OPTARG") ;;
        w) window_only=1 ;;
        k) keys+=("$OPTARG") ;;
        d) folder=$(realpath -m "$OPTARG") ;;
        *) sed -n '2,15s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

"$here/tools/setup.sh" xvfb xdotool imagemagick openbox >/dev/null

program="$here/build/default/app/tarvelo"
if [ ! -x "$program" ]; then
    (cd "$here" && cmake --preset default >/dev/null && cmake --build --preset default --target tarvelo >/dev/null)
fi

if [ -z "$folder" ]; then
    folder=$(mktemp -d)
    remove_folder=1
else
    mkdir -p "$folder"
    remove_folder=0
fi
copies=()
for picture in "$@"; do
    cp "$picture" "$folder/"
    copies+=("$folder/$(basename "$picture")")
done

display_number=90
while [ -e "/tmp/.X$display_number-lock" ] || [ -e "/tmp/.X11-unix/X$display_number" ]; do
    display_number=$((display_number + 1))
done
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY

pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    if [ "$remove_folder" = 1 ]; then
        rm -rf "$folder"
    fi
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

(cd "$folder" && exec "$program" "${copies[@]}") >/dev/null 2>&1 &
program_pid=$!
pids+=($program_pid)

window=""
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Tarvelo$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "The main window did not appear." >&2
    exit 1
fi
# The command line's pictures are converted before the window appears; let it paint.
sleep 1
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
for key in "${keys[@]}"; do
    # Word splitting is wanted: "Right space" is two keys.
    # shellcheck disable=SC2086
    xdotool key --window "$window" --delay 100 $key
    sleep 0.3
done
sleep 0.5

mkdir -p "$(dirname "$shot")"
if [ "$window_only" = 1 ]; then
    import -window "$window" "$shot"
else
    import -window root "$shot"
fi
echo "$shot"

# Close it as a person would ("終了(&X)"), so that it writes its settings file.
xdotool key --window "$window" --delay 100 alt+f x >/dev/null 2>&1 || true
for _ in $(seq 50); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
