#!/usr/bin/env bash
# Builds the Release tarvelo-cli and compares its whole-process time and peak memory with
# ImageMagick doing the comparable job (resize to the screen, Floyd-Steinberg onto the mode's
# colours) in the same run, then measures -j 2 against -j 1.
# Usage: bench/compare.sh [--runs N] [--only TEXT] [--no-big] [--no-jobs]
# TARVELO_CLI=PATH measures that binary instead of building one.
# Needs: cmake, ninja and a C++ compiler (tools/setup.sh), python3, ImageMagick 6 and GNU time;
# the last three are installed from Debian's packages when missing and run as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
missing=()
command -v python3 >/dev/null || missing+=(python3)
command -v convert-im6.q16 >/dev/null || missing+=(imagemagick)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
        echo "needs ${missing[*]} (apt-get install ${missing[*]})" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_WITH_TESTS=OFF \
    -DTARVELO_WITH_BENCH=ON >/dev/null
cmake --build "$build" --target tarvelo-cli make_photo_bmp >/dev/null
work="${TARVELO_BENCH_DIR:-/tmp/tarvelo-compare}"
exec python3 "$root/bench/compare.py" --cli "${TARVELO_CLI:-$build/cli/tarvelo-cli}" \
    --maker "$build/bench/make_photo_bmp" --work "$work" "$@"
