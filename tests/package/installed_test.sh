#!/usr/bin/env bash
# installed_test.sh DEBDIR: unpacks the package built there into a scratch root and starts the
# program from it under Xvfb: its window shows the chart titled $00/0, and Escape ends it with
# status 0.
debs=("$1"/glyphgrid_*.deb)
export GLYPHGRID=unpacked-below
. "$(dirname "$0")/../e2e/lib.sh"
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $1"
dpkg -x "${debs[0]}" "$WORK/root"
GLYPHGRID=$WORK/root/usr/bin/glyphgrid

start_x
start_app
expect_chart 1 0 0
press_escape
[ "$APP_RC" = 0 ] || fail "exit status $APP_RC"
