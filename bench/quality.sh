#!/usr/bin/env bash
# Quality of both encoders in every mode, as tarvelo-cli --quality measures it: the whole
# picture scaled to the screen, mean CIEDE2000 of the eye-blurred result against the scaled
# picture (lower is better), per picture and on average. Usage: bench/quality.sh [PICTURE...]
# Without pictures it uses the photos of Debian's python3-skimage package (installed when
# missing and run as root).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
data=/usr/lib/python3/dist-packages/skimage/data
if [ "$#" -eq 0 ]; then
    if [ ! -d "$data" ] && [ "$(id -u)" = 0 ]; then
        apt-get install -y -qq python3-skimage >/dev/null
    fi
    set -- "$data"/{astronaut,brick,camera,chelsea,coffee,color,ihc,logo,motorcycle_left}.png \
        "$data"/{hubble_deep_field,retina,rocket}.jpg
fi
cmake --preset default >/dev/null
cmake --build --preset default --target tarvelo-cli >/dev/null
cli="$root/build/default/cli/tarvelo-cli"

# measure MODE ENCODER PICTURE...: one --quality line per picture, then the mean.
measure() {
    "$cli" -q --quality --resize --output preview --mode "$1" --encoder "$2" "${@:3}" 2>/dev/null
}

for mode in 5 7 8 10 12; do
    echo "SCREEN$mode        specified  perceptual"
    paste <(measure "$mode" specified "$@") <(measure "$mode" perceptual "$@") |
        awk -F'\t' '{
            split($1, a, "mean CIEDE2000 "); split($2, b, "mean CIEDE2000 ");
            name = a[1]; sub(/.*\//, "", name); sub(/: $/, "", name);
            s = a[2] + 0; p = b[2] + 0;
            printf "  %-22s %8.3f  %8.3f%s\n", name, s, p, (p > s ? "  worse" : "") }'
done
