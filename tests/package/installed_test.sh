#!/usr/bin/env bash
# installed_test.sh DEBDIR: unpacks the package built there into a scratch root and starts the
# program from it under Xvfb: its window shows the chart titled $00/0, Escape ends it with
# status 0, and the character it copied can still be pasted.
debs=("$1"/glyphgrid_*.deb)
export GLYPHGRID=unpacked-below
. "$(dirname "$0")/../e2e/lib.sh"
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $1"
dpkg -x "${debs[0]}" "$WORK/root"
GLYPHGRID=$WORK/root/usr/bin/glyphgrid

start_x
start_app
expect_chart 1 0 0
# A copied character outlives the program: the package's keeper, found beside it, serves it.
hover 25 69
x xdotool click 1
expect_clipboard 41
press_escape
[ "$APP_RC" = 0 ] || fail "exit status $APP_RC"
expect_clipboard 41
