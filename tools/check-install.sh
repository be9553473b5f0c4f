#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a Linux desktop finds there: the
# programs named on the command line in bin/, the desktop entry (valid, starting tarvelo, naming
# the installed icon) and the icon at every size of the hicolor theme.
#   check-install.sh BUILD_DIR PROGRAM...
set -uo pipefail
build_dir=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

status=0
fail() { echo "$*"; status=1; }

cmake --install "$build_dir" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }

for program in "$@"; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program not installed"
done

# tarvelo-cli loads its Qt module only to read other picture formats or write PNG previews; the
# installed program must find the installed module (a 1 x 1 24-bit BMP, previewed as PNG).
if [ -x "$prefix/bin/tarvelo-cli" ]; then
    bmp="$prefix/one.bmp"
    printf 'BM:\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\001\0\0\0\001\0\0\0\001\0\030\0' >"$bmp"
    printf '\0\0\0\0\004\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\377\200\000\0' >>"$bmp"
    (cd "$prefix" && "$prefix/bin/tarvelo-cli" -q -p one.png one.bmp) ||
        fail "the installed tarvelo-cli cannot write a PNG preview"
    [ -s "$prefix/one.png" ] || fail "no PNG preview from the installed tarvelo-cli"
fi

if [ -x "$prefix/bin/tarvelo-cli" ]; then
    page="$prefix/share/man/man1/tarvelo-cli.1"
    if [ ! -f "$page" ]; then
        fail "no manual page of tarvelo-cli"
    elif ! grep -q -- '--print-options' "$page"; then
        fail "the manual page lacks the options"
    elif command -v man >/dev/null && ! man -l "$page" >/dev/null 2>&1; then
        fail "man cannot show the manual page"
    fi
fi

entry="$prefix/share/applications/tarvelo.desktop"
if [ ! -f "$entry" ]; then
    fail "no desktop entry"
else
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ "$exec_program" = tarvelo ] || fail "the entry starts '$exec_program', not tarvelo"
    for size in 16 32 48 64 128 256; do
        png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        if [ ! -f "$png" ]; then
            fail "no ${size}x${size} icon '$icon'"
            continue
        fi
        # PNG: the width and height are the big-endian words at bytes 16 and 20.
        read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
            awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
        [ "$width $height" = "$size $size" ] || fail "$png is ${width}x${height}"
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
    fi
fi
exit $status
