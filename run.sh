#!/usr/bin/env bash
# Sets up and builds, then starts the desktop program with the pictures given. Without a display
# (neither DISPLAY nor WAYLAND_DISPLAY set) it says so and converts the pictures with the
# command-line converter instead, or, with none given, the sample picture shipped in examples/
# (its results go to build/sample/).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

(
    cd "$here"
    tools/setup.sh
    cmake --preset default >/dev/null
    cmake --build --preset default --target tarvelo tarvelo-cli >/dev/null
)

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$here/build/default/app/tarvelo" "$@"
fi

echo "No display (DISPLAY and WAYLAND_DISPLAY are not set): converting with tarvelo-cli instead." >&2
cli="$here/build/default/cli/tarvelo-cli"
if [ $# -eq 0 ]; then
    out="$here/build/sample"
    mkdir -p "$out"
    "$cli" --show-settings -o "$out" -p "$out/sample.png" "$here/examples/sample.bmp"
    echo "Converted examples/sample.bmp: screen file and preview in $out"
    ls -l "$out"
    exit 0
fi
exec "$cli" "$@"
