# shellcheck shell=bash
# Sourced by the Windows program's end-to-end cases: the Linux cases' helpers (tests/e2e/lib.sh)
# driving the program under Wine, in a prefix of its own, on an X server of its own, with or
# without a window manager (GLYPHGRID_WM=openbox or none), through lib.sh's hooks.
# Needs GLYPHGRID_EXE, SNAPSHOT_EXE, ICONS (the icon PNGs) and GLYPHGRID_WINE_TEMPLATE; the About
# case also GLYPHGRID_VERSION, the failure box's cases BOX_TEXT_EXE (glyphgrid-box-text).
: "${GLYPHGRID_EXE:?}" "${SNAPSHOT_EXE:?}" "${ICONS:?}" "${GLYPHGRID_WINE_TEMPLATE:?}"
WINE_TESTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$WINE_TESTS/../e2e/lib.sh"
. "$WINE_TESTS/../support/wine.sh"
KEY_MENU_ON_CHECKED=0  # the Windows menu opens on no item
unset QT_QPA_PLATFORM LSAN_OPTIONS

# shellcheck disable=SC2034  # read by the cases
WM=${GLYPHGRID_WM:-none}

# launcher NAME EXE: a command that runs EXE under Wine, so lib.sh can start it as a Linux one.
launcher() {
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$(wine_bin wine)" "$2" >"$WORK/$1"
    chmod +x "$WORK/$1"
    echo "$WORK/$1"
}
GLYPHGRID=$(launcher glyphgrid "$GLYPHGRID_EXE")
SNAPSHOT=$(launcher snapshot "$SNAPSHOT_EXE")
# shellcheck disable=SC2034  # read by the cases
BOX_TEXT=$(launcher box_text "${BOX_TEXT_EXE:-unset}")
# shellcheck disable=SC2034 # for the screen-reader case
MSAA_PROBE=$(launcher msaa_probe "${MSAA_PROBE_EXE:-unset}")

# russian_locale: Wine and the programs started after this run in Russian, in UTF-8, from a
# locale built into the case's own folder, so that no system locale need be generated.
russian_locale() {
    mkdir -p "$WORK/locale"
    localedef -i ru_RU -f UTF-8 "$WORK/locale/ru_RU.UTF-8" >"$WORK/localedef.log" 2>&1 ||
        fail "no Russian locale: $(cat "$WORK/localedef.log")"
    unset LC_ALL LANGUAGE
    export LOCPATH=$WORK/locale LANG=ru_RU.UTF-8
}

# The program and Wine's own processes go together, before the display does.
hook_end_program() {
    [ -z "$APP_PID" ] || kill "$APP_PID" 2>/dev/null || true
    wine_prefix_down
    [ -z "$APP_PID" ] || wait "$APP_PID" 2>/dev/null || true
}

# Without a window manager Wine does not move the X focus; keys go where it is.
focus_window() { x xdotool windowfocus --sync "$WIN"; }
hook_focus_for_menu() { focus_window; }

# Alt+F4, which openbox turns into a close request and Wine, without a window manager, into the
# system menu's Close.
hook_close_request() {
    focus_window
    x xdotool key alt+F4
}

# start_wine: the X server with the window manager if asked for, the prefix and its wineserver.
start_wine() {
    start_x
    # The window opens in the middle of the screen: the pointer must not be there already.
    x xdotool mousemove 0 0
    wine_prefix_up "$GLYPHGRID_WINE_TEMPLATE" || fail "no prefix or no wineserver"
}

# set_dpi DPI: the screen resolution Wine reports to programs started after this.
set_dpi() {
    x "$(wine_bin wine)" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$1" /f >/dev/null 2>&1 || fail "could not set the dpi to $1"
    # The chart's scale there: the nearest whole one.
    SCALE=$((($1 + 48) / 96))
}
