#!/usr/bin/env bash
# take.sh: takes the README's pictures of the real window again, from the test build's program
# in an Xvfb under openbox: docs/window.png (CP866, the default, the pointer on cell 0x9C),
# docs/window-koi8r.png and docs/window-cp1251.png (the other pages), docs/menu.png (the menu
# open over the chart) and docs/about.png (the About box over it). The Windows program under Wine is not
# taken: openbox frames it as it frames the Linux one, so it would show nothing new.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
[ $# = 0 ] || { echo "usage: take.sh" >&2; exit 2; }
build=$here/build/test
export GLYPHGRID_WM=openbox GLYPHGRID=$build/app/glyphgrid \
    SNAPSHOT=$build/tools/snapshot/glyphgrid-snapshot SEND_CLOSE=$build/tests/e2e/glyphgrid-send-close
# shellcheck source=tests/e2e/lib.sh
. "$here/tests/e2e/lib.sh"
start_x

# geometry ID: the window's left, top, width and height on the screen.
geometry() {
    x xwininfo -id "$1" | awk '/Absolute upper-left X/ { l = $4 } /Absolute upper-left Y/ { t = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print l, t, w, h }'
}
# shot NAME LEFT TOP WIDTH HEIGHT...: docs/NAME.png, the screen's smallest rectangle holding
# every rectangle given.
shot() {
    local out=$here/docs/$1.png box
    shift
    box=$(printf '%s %s %s %s\n' "$@" | awk '
        NR == 1 || $1 < l { l = $1 } NR == 1 || $2 < t { t = $2 }
        NR == 1 || $1 + $3 > r { r = $1 + $3 } NR == 1 || $2 + $4 > b { b = $2 + $4 }
        END { printf "%dx%d+%d+%d", r - l, b - t, l, t }')
    sleep 0.3  # the last repaint on the screen
    x import -window root "$WORK/root.png"
    x convert "$WORK/root.png" -crop "$box" +repage -strip "$out"
    echo "$out: $box"
}
# page_at PAGE CODE: the program started on PAGE, its pointer on cell CODE.
page_at() {
    hook_end_program
    printf '\xef\xbb\xbf\r\n[general]\r\nencoding = %d\r\nhexnum = 1\r\n' "$1" >"$RUN_DIR/glgr.ini"
    start_app
    hover "$(cell_x "$2")" "$(cell_y "$2")"
    expect_title "$(printf '$%02X/%d' "$2" "$2")"
}

page_at 1 0x9C
# shellcheck disable=SC2046  # the four numbers
shot window $(frame_geometry)
page_at 0 0xE1
# shellcheck disable=SC2046
shot window-koi8r $(frame_geometry)
page_at 2 0xC1
# shellcheck disable=SC2046
shot window-cp1251 $(frame_geometry)

page_at 1 0x9C
open_menu "$(cell_x 0x86)" "$(cell_y 0x86)"
x xdotool key Down Down
# shellcheck disable=SC2046
shot menu $(frame_geometry) $(geometry "$OTHER")

# An Escape that closes the menu may end the program too: a new one for the box.
page_at 1 0x9C
open_about
# shellcheck disable=SC2046
shot about $(frame_geometry) $(WIN=$ABOUT && frame_geometry)
