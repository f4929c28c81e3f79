#!/usr/bin/env bash
# run.sh PROGRAM [ARGS...]: runs a Windows test program under Wine, in a prefix of its own copied
# from GLYPHGRID_WINE_TEMPLATE, and leaves no Wine process behind. Exits with the program's status.
# With GLYPHGRID_WINE_XVFB=1 the program gets an X server of its own; otherwise no display.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../support/wine.sh"
: "${GLYPHGRID_WINE_TEMPLATE:?the prefix to copy}"

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-wine.XXXXXX")
XVFB_PID=
cleanup() {
    wine_prefix_down
    stop_process "$XVFB_PID"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

unset DISPLAY WAYLAND_DISPLAY
if [ "${GLYPHGRID_WINE_XVFB:-0}" = 1 ]; then
    start_xvfb "$work" || exit 1
fi
wine_prefix_up "$GLYPHGRID_WINE_TEMPLATE" || {
    echo "run.sh: no prefix or no wineserver" >&2
    exit 1
}
timeout "${GLYPHGRID_WINE_TIMEOUT:-240}" "$(wine_bin wine)" "$@"
