#!/usr/bin/env bash
# check_man_page.sh FILE DATE: groff finds nothing to warn about, and man renders the page without
# a word on stderr, dated DATE, with every section the page promises, each key's name on a line of
# its own, and the ways the program ends.
set -euo pipefail
page=$1 date=${2:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "$date" ] || fail "no release in the list has the program's version"
warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
err=$(mktemp)
trap 'rm -f "$err"' EXIT
text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>"$err")
errors=$(cat "$err")
[ -z "$errors" ] || fail "man: $errors"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'MOUSE AND KEYS' FILES SIGNALS ENVIRONMENT \
    'EXIT STATUS' BUGS 'SEE ALSO'; do
    grep -qx "$section" <<<"$text" || fail "missing section: $section"
done
for name in --help --version glgr.ini glyphgrid-clipboard SIGTERM SIGHUP SIGINT nohup Alt+F4 DISPLAY \
    WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR; do
    grep -qwF -- "$name" <<<"$text" || fail "the page does not mention $name"
done
# section NAME: the rendered lines from its heading to the next one.
section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on' <<<"$text"; }
# A tag that fits the indent runs on into its text; each must stand alone.
tags=$(section 'MOUSE AND KEYS' | sed -n 's/^       \([^ ].*\)$/\1/p')
[ "$tags" = "Pointer
Left button
Shift+left button
Right button
Arrow keys
Home, End
Page Up, Page Down
Enter, Space, Ctrl+C
Shift+Enter, Ctrl+Shift+C
Menu, Shift+F10
Escape key
Close box, Alt+F4" ] || fail "the keys' names are not each on a line of their own: $tags"
# Both statuses: 1 also for a save that failed.
status=$(section 'EXIT STATUS' | tr -s ' \n' ' ')
grep -q ' 0 .* 1 .*could not be saved' <<<"$status" || fail "EXIT STATUS: $status"
footer=$(tail -n 1 <<<"$text")
grep -qF " $date " <<<"$footer" || fail "the page is not dated $date: $footer"
