#!/usr/bin/env bash
# Writes the manual page of tarvelo-cli from its --help text, so the two never disagree.
#   make-manpage.sh TARVELO_CLI VERSION OUTPUT
set -euo pipefail
program=$1
version=$2
output=$3

help=$("$program" --help)
{
    echo ".TH TARVELO-CLI 1 \"\" \"Tarvelo $version\" \"User Commands\""
    echo ".SH NAME"
    echo "tarvelo-cli \\- convert pictures into MSX screen files"
    echo ".SH SYNOPSIS"
    echo ".B tarvelo-cli"
    echo "[\\fIoptions\\fR] \\fIPICTURE\\fR..."
    echo ".SH DESCRIPTION"
    echo ".nf"
    # Backslashes are roff's escape character; a line may not begin with a control character.
    printf '%s\n' "$help" | tail -n +2 | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
    echo ".fi"
    echo ".SH SEE ALSO"
    echo "The user manual, docs/manual.md in the Tarvelo sources: every option with an example,"
    echo "the output files and how to load them on an MSX, the script language and the settings"
    echo "file."
} >"$output"
