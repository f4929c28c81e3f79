# shellcheck shell=bash
# Sourced by the Windows program's end-to-end cases: the Linux cases' helpers (tests/e2e/lib.sh),
# with the program under Wine in a prefix of its own, on an X server of its own that never
# resets, with or without a window manager (GLYPHGRID_WM=openbox or none).
# Needs GLYPHGRID_EXE, SNAPSHOT_EXE, ICONS (the icon PNGs) and GLYPHGRID_WINE_TEMPLATE; the About
# case also GLYPHGRID_VERSION.
: "${GLYPHGRID_EXE:?}" "${SNAPSHOT_EXE:?}" "${ICONS:?}" "${GLYPHGRID_WINE_TEMPLATE:?}"
WINE_TESTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
GLYPHGRID=unset SNAPSHOT=unset SEND_CLOSE=unused
. "$WINE_TESTS/../e2e/lib.sh"
. "$WINE_TESTS/prefix.sh"
unset QT_QPA_PLATFORM LSAN_OPTIONS

PREFIX_HOME=$(prefix_home "$GLYPHGRID_WINE_TEMPLATE")
export WINEPREFIX=$PREFIX_HOME/prefix
# shellcheck disable=SC2034  # read by the cases
WM=${GLYPHGRID_WM:-none}
SCALE=1  # screen pixels per chart pixel

# launcher NAME EXE: a command that runs EXE under Wine, so lib.sh can start it as a Linux one.
launcher() {
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$(wine_bin wine)" "$2" >"$WORK/$1"
    chmod +x "$WORK/$1"
    echo "$WORK/$1"
}
GLYPHGRID=$(launcher glyphgrid "$GLYPHGRID_EXE")
SNAPSHOT=$(launcher snapshot "$SNAPSHOT_EXE")

cleanup() {
    # The program and Wine's own processes first, so they never see their display vanish.
    [ -z "$APP_PID" ] || kill "$APP_PID" 2>/dev/null || true
    stop_wineserver "$WINEPREFIX"
    [ -z "$APP_PID" ] || wait "$APP_PID" 2>/dev/null || true
    stop_started
    rm -rf "$WORK" "$PREFIX_HOME"
}

# start_wine: the X server with the window manager if asked for, the prefix and its wineserver.
start_wine() {
    start_x  # never resetting, which Wine's coming and going helpers need too
    # The window opens in the middle of the screen: the pointer must not be there already.
    x xdotool mousemove 0 0
    copy_prefix "$GLYPHGRID_WINE_TEMPLATE" "$WINEPREFIX"
    start_wineserver "$WINEPREFIX" || fail "the wineserver did not start"
}

# set_dpi DPI: the screen resolution Wine reports to programs started after this.
set_dpi() {
    x "$(wine_bin wine)" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$1" /f >/dev/null 2>&1 || fail "could not set the dpi to $1"
    SCALE=$(($1 / 96))
}

# Canvas pixels become screen pixels: each chart pixel is SCALE x SCALE on screen.
pointer_to() { x xdotool mousemove --window "$WIN" $(($1 * SCALE)) $(($2 * SCALE)); }

# window_shows PAGE X Y: as in lib.sh, at the current scale; each expected image is painted once.
window_shows() {
    local expected="$WORK/expected-$SCALE-$1-$2-$3.rgb"
    if [ ! -s "$expected" ]; then
        "$SNAPSHOT" "$1" "$2" "$3" "$WORK/expected.ppm" >/dev/null &&
            x convert "$WORK/expected.ppm" -scale "$((100 * SCALE))%" -depth 8 "rgb:$expected" ||
            return 1
    fi
    x import -window "$WIN" -depth 8 "rgb:$WORK/window.rgb" 2>/dev/null &&
        cmp -s "$expected" "$WORK/window.rgb"
}

# Without a window manager Wine does not move the X focus; keys go where it is.
focus_window() { x xdotool windowfocus --sync "$WIN"; }

open_menu() {
    focus_window
    hover "$1" "$2"
    x xdotool click 3
    poll 10 other_window || fail "no popup menu appeared"
}

# close_request: Alt+F4, which openbox turns into a close request and Wine, without a window
# manager, into the system menu's Close.
close_request() {
    focus_window
    x xdotool key alt+F4
}

