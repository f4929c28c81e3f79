#!/usr/bin/env bash
# run.sh PROGRAM [ARGS...]: runs a Windows test program under Wine, in a prefix of its own copied
# from GLYPHGRID_WINE_TEMPLATE, and leaves no Wine process behind. Exits with the program's status.
# With GLYPHGRID_WINE_XVFB=1 the program gets an X server of its own; otherwise no display.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
: "${GLYPHGRID_WINE_TEMPLATE:?the prefix to copy}"

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-wine.XXXXXX")
prefix_home=$(prefix_home "$GLYPHGRID_WINE_TEMPLATE")
export WINEPREFIX=$prefix_home/prefix
xvfb=
cleanup() {
    stop_wineserver "$WINEPREFIX"
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    rm -rf "$work" "$prefix_home"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

copy_prefix "$GLYPHGRID_WINE_TEMPLATE" "$WINEPREFIX"
unset DISPLAY WAYLAND_DISPLAY
if [ "${GLYPHGRID_WINE_XVFB:-0}" = 1 ]; then
    # One server starting at a time, as the end-to-end cases do, so none race for a number;
    # -noreset, as Wine's helpers come and go.
    exec 4>"${TMPDIR:-/tmp}/glyphgrid-e2e-xvfb.lock"
    flock -w 60 4 || { echo "run.sh: other X servers took too long to start" >&2; exit 1; }
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 4>&- &
    xvfb=$!
    if ! read -r -t 20 display <"$work/display" || [ -z "$display" ]; then
        echo "run.sh: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    exec 4>&-
    export DISPLAY=:$display
fi
start_wineserver "$WINEPREFIX"
timeout "${GLYPHGRID_WINE_TIMEOUT:-240}" "$(wine_bin wine)" "$@"
