#!/usr/bin/env bash
# Quality of both encoders in every mode next to general tools under the same colour rules, as
# tarvelo-cli --quality measures it: mean CIEDE2000 of the eye-blurred result against the
# picture scaled to the screen (lower is better), per picture and the mean per mode.
# Usage: bench/quality.sh [PICTURE...]
# Every picture is first scaled to the screen's dots by ImageMagick (-resize WxH!); that
# picture is what every contestant gets and what it is measured against:
#   specified, perceptual  tarvelo-cli --encoder specified|perceptual on the scaled picture
#   magick    SCREEN5/7: ImageMagick -colors 16, each colour snapped to the 512 MSX colours,
#             then -remap with Floyd-Steinberg; SCREEN8: -remap onto the 256 colours
#   pngquant  SCREEN5/7: pngquant's 16 colours snapped the same way, then the same -remap
#   plainyjk  SCREEN10/11, 12: J, K the mean of each group, Y of each dot the best under the
#             MSX2+ decode, Floyd-Steinberg (bench/tools/score_picture.cpp)
# Without pictures it uses the photos of Debian's python3-skimage package. Needs ImageMagick 6,
# pngquant and python3-skimage, installed from Debian's packages when missing and run as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
data=/usr/lib/python3/dist-packages/skimage/data
missing=()
command -v convert-im6.q16 >/dev/null || missing+=(imagemagick)
command -v pngquant >/dev/null || missing+=(pngquant)
[ "$#" -gt 0 ] || [ -d "$data" ] || missing+=(python3-skimage)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
        echo "needs ${missing[*]} (apt-get install ${missing[*]})" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ "$#" -eq 0 ]; then
    set -- "$data"/{astronaut,brick,camera,chelsea,coffee,color,ihc,logo,motorcycle_left}.png \
        "$data"/{hubble_deep_field,retina,rocket}.jpg
fi
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVELO_WITH_TESTS=OFF \
    -DTARVELO_WITH_BENCH=ON >/dev/null
cmake --build "$build" --target tarvelo-cli score_picture >/dev/null
cli="$build/cli/tarvelo-cli"
score="$build/bench/score_picture"
im=convert-im6.q16
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$score" --screen8 "$work/screen8.ppm"

# The mean CIEDE2000 out of a "mean CIEDE2000 X, SSIM Y" line.
deltaE() { sed -n 's/.*mean CIEDE2000 \([0-9.]*\),.*/\1/p'; }

# tarvelo MODE ENCODER: the score of tarvelo-cli's result on the scaled picture.
tarvelo() {
    "$cli" -q --quality --output preview --mode "$1" --encoder "$2" "$work/ref.bmp" | deltaE
}

# remapped COLOURS: the score of ImageMagick's Floyd-Steinberg onto COLOURS.
remapped() {
    "$im" "$work/ref.ppm" -dither FloydSteinberg -remap "$1" "$work/out.ppm"
    "$score" "$work/ref.ppm" "$work/out.ppm" | deltaE
}

for mode in 5 7 8 10 12; do
    size=256x212
    [ "$mode" = 7 ] && size=512x212
    case "$mode" in
    5 | 7) others=(magick pngquant) ;;
    8) others=(magick) ;;
    *) others=(plainyjk) ;;
    esac
    label="SCREEN$mode"
    [ "$mode" = 10 ] && label=SCREEN10/11
    printf '%-24s %10s %10s' "$label" specified perceptual
    printf ' %10s' "${others[@]}"
    echo
    for picture in "$@"; do
        # (ImageMagick's notes on a picture's metadata are of no interest here.)
        "$im" "$picture" -alpha off -colorspace sRGB -type TrueColor -resize "$size!" \
            -depth 8 "$work/ref.ppm" 2>/dev/null
        "$im" "$work/ref.ppm" -type TrueColor "BMP3:$work/ref.bmp"
        row=("$(tarvelo "$mode" specified)" "$(tarvelo "$mode" perceptual)")
        for other in "${others[@]}"; do
            case "$other" in
            magick)
                if [ "$mode" = 8 ]; then
                    row+=("$(remapped "$work/screen8.ppm")")
                else
                    "$im" "$work/ref.ppm" +dither -colors 16 "$work/q.ppm"
                    "$score" --snap "$work/q.ppm" "$work/pal.ppm"
                    row+=("$(remapped "$work/pal.ppm")")
                fi
                ;;
            pngquant)
                "$im" "$work/ref.ppm" "$work/ref.png"
                pngquant --force --nofs --output "$work/q.png" 16 "$work/ref.png"
                "$im" "$work/q.png" -type TrueColor -depth 8 "$work/q.ppm"
                "$score" --snap "$work/q.ppm" "$work/pal.ppm"
                row+=("$(remapped "$work/pal.ppm")")
                ;;
            plainyjk)
                "$score" --plain-yjk "$mode" "$work/ref.ppm" "$work/out.ppm"
                row+=("$("$score" "$work/ref.ppm" "$work/out.ppm" | deltaE)")
                ;;
            esac
        done
        name="$(basename "$picture")"
        echo "${name%.*} ${row[*]}"
    done | awk '{
        printf "  %-22s", $1
        for (i = 2; i <= NF; ++i) { printf " %10.3f", $i; sum[i] += $i }
        printf "%s\n", ($3 > $2 ? "  perceptual worse" : "")
        n = NF; ++count }
        END { printf "  %-22s", "mean"; for (i = 2; i <= n; ++i) printf " %10.3f", sum[i] / count; print "" }'
done
