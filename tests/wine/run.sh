#!/usr/bin/env bash
# run.sh PROGRAM [ARGS...]: runs a Windows test program under Wine, in a prefix of its own copied
# from GLYPHGRID_WINE_TEMPLATE, and leaves no Wine process behind. Exits with the program's status.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
: "${GLYPHGRID_WINE_TEMPLATE:?the prefix to copy}"

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-wine.XXXXXX")
export WINEPREFIX=$work/prefix
cleanup() {
    stop_wineserver "$WINEPREFIX"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

copy_prefix "$GLYPHGRID_WINE_TEMPLATE" "$WINEPREFIX"
# Unit tests open no window.
unset DISPLAY WAYLAND_DISPLAY
start_wineserver "$WINEPREFIX"
timeout "${GLYPHGRID_WINE_TIMEOUT:-240}" "$(wine_bin wine)" "$@"
