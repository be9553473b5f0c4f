#!/usr/bin/env bash
# Checks the desktop program's display against the command line's preview: starts tarvelo on a
# virtual display with one picture, turns the read-out off (Tab), photographs the display and
# compares it dot for dot with `tarvelo-cli -p` of the same picture under the same (default)
# settings. Prints the number of differing dots; exits 0 only when there are none.
#
#   tools/compare-display.sh PICTURE [KEEP_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
picture=$(realpath "$1")
work=${2:-$(mktemp -d)}
mkdir -p "$work"

cli="$here/build/default/cli/tarvelo-cli"
[ -x "$cli" ] || (cd "$here" && cmake --build --preset default --target tarvelo-cli >/dev/null)

"$here/tools/screenshot.sh" -w -k Tab -d "$work/desktop" -o "$work/window.png" "$picture" >/dev/null
# The display is the bottom 512 x 424 of the window, under the menu bar.
height=$(identify -format %h "$work/window.png")
convert "$work/window.png" -crop "512x424+0+$((height - 424))" +repage "$work/display.png"

mkdir -p "$work/cli"
(cd "$work/cli" && "$cli" -q -o "$work/cli" -p "$work/cli/preview.png" "$picture")

differing=$(compare -metric AE "$work/display.png" "$work/cli/preview.png" "$work/difference.png" 2>&1 || true)
echo "$differing dots differ between the display and tarvelo-cli -p ($work)"
[ "$differing" = 0 ]
