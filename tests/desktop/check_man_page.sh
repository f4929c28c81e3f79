#!/usr/bin/env bash
# check_man_page.sh FILE: groff finds nothing to warn about, and man renders the page without a
# word on stderr, with every section the page promises.
set -euo pipefail
page=$1
warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff: $warnings" >&2; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT
text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>"$err")
errors=$(cat "$err")
[ -z "$errors" ] || { echo "man: $errors" >&2; exit 1; }
for section in NAME SYNOPSIS DESCRIPTION 'MOUSE AND KEYS' FILES ENVIRONMENT 'EXIT STATUS'; do
    grep -qx "$section" <<<"$text" || { echo "missing section: $section" >&2; exit 1; }
done
for name in glgr.ini DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR; do
    grep -qw "$name" <<<"$text" || { echo "the page does not mention $name" >&2; exit 1; }
done
