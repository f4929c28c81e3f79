# shellcheck shell=bash
# Sourced by the end-to-end cases. Gives each case its own X server and working directory, runs
# the program under them, and ends every process it started however the case ends.
# Needs GLYPHGRID (the program), SNAPSHOT (glyphgrid-snapshot) and SEND_CLOSE in the environment;
# the About case also GLYPHGRID_VERSION, the title case DESKTOP_ENTRY and ICONS, the
# clipboard_kept case KEEPER (glyphgrid-clipboard).
#
# A driver for another build of the program (tests/wine/lib.sh) sources this file, may set
# GLYPHGRID and SNAPSHOT to commands of its own, and then redefines only these hooks:
#   hook_end_program      ends the program, and whatever it started, and reaps it; default:
#                         SIGTERM, which makes it save and exit, and SIGKILL 5 s later
#   hook_focus_for_menu   gives the window the keyboard before a right click opens the menu;
#                         default: nothing, as the menu takes the keyboard itself
#   hook_close_request    asks the window to close, as a window manager's close box does;
#                         default: WM_DELETE_WINDOW, sent by SEND_CLOSE
# and sets SCALE, the screen pixels per canvas pixel (default 1), and KEY_MENU_ON_CHECKED, 1
# where a menu opened by a key starts on the checked page's item (default), 0 where on none.
set -euo pipefail
E2E_TESTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$E2E_TESTS/../support/xvfb.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-e2e.XXXXXX")
RUN_DIR=$WORK/run  # the program's current directory, where it keeps glgr.ini
mkdir -p "$RUN_DIR" "$WORK/xdg"
chmod 700 "$WORK/xdg"
PIDS=()
APP_PID=
APP_RC=
WIN=
KEEPER_PID=  # the clipboard keeper, no child of ours; it also ends with the X server
SCALE=1
KEY_MENU_ON_CHECKED=1

# stop_started: ends the helpers a case started (X server, window manager...) and waits for them.
stop_started() {
    local pid
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}

hook_end_program() { stop_process "$APP_PID"; }
hook_focus_for_menu() { :; }
hook_close_request() { x "${SEND_CLOSE:?}" "$WIN"; }

cleanup() {
    # The program first, so it never sees its display vanish.
    hook_end_program
    stop_started
    [ -z "$KEEPER_PID" ] || kill "$KEEPER_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$WORK/xdg
# tesseract's OpenMP threads spin against the other tests' processes: on a loaded machine one
# reading of the About box took 3 to 12 s instead of 0.1 s, past the case's bound.
export OMP_THREAD_LIMIT=1
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$E2E_TESTS/lsan.supp"
export LSAN_OPTIONS=$LSAN_OPTIONS:print_suppressions=0
unset WAYLAND_DISPLAY

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$WORK/app.err" ]; then
        echo "--- program stderr:" >&2
        cat "$WORK/app.err" >&2
    fi
    if [ -n "${DISPLAY:-}" ] && [ -s "$WORK/xvfb.log" ]; then
        echo "--- Xvfb on $DISPLAY:" >&2
        cat "$WORK/xvfb.log" >&2
    fi
    exit 1
}

# check_command_line MANUAL: with no display at all, --help prints the usage, naming MANUAL,
# and --version the program's name and GLYPHGRID_VERSION, on stdout alone, with status 0 and no
# settings file; the first of the two counts, and any other argument is ignored.
check_command_line() {
    local usage='Usage: glyphgrid [--help | --version]' version="glyphgrid ${GLYPHGRID_VERSION:?}"
    local row args first rc
    for row in "--help|$usage" "--version|$version" "-x --version --help|$version" \
        "--help --version|$usage"; do
        IFS='|' read -r args first <<<"$row"
        rc=0
        # shellcheck disable=SC2086  # the arguments, split
        (cd "$RUN_DIR" && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$GLYPHGRID" $args) \
            >"$WORK/app.out" 2>"$WORK/app.err" || rc=$?
        [ "$rc" = 0 ] || fail "$args: exit status $rc"
        [ ! -s "$WORK/app.err" ] || fail "$args: something on stderr"
        [ "$(head -n 1 "$WORK/app.out" | tr -d '\r')" = "$first" ] ||
            fail "$args: stdout begins '$(head -n 1 "$WORK/app.out")', not '$first'"
        [ ! -e "$RUN_DIR/glgr.ini" ] || fail "$args: glgr.ini was written"
    done
    (cd "$RUN_DIR" && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$GLYPHGRID" --help) |
        tr -d '\r' | grep -qxF "The manual: $1." || fail "--help does not name the manual, $1"
}

# X clients get a bound too, so a wedged server fails the case instead of hanging it.
x() { timeout 10 "$@"; }

# start_x: the case's X server, and its window manager if GLYPHGRID_WM names one.
start_x() {
    start_xvfb "$WORK" || fail "Xvfb did not start"
    PIDS+=("$XVFB_PID")
    ! under_wm || start_wm
}

# GLYPHGRID_WM=openbox runs the cases under that window manager; unset or "none", under none.
under_wm() { [ "${GLYPHGRID_WM:-none}" != none ]; }

# The window manager, with its stock settings and no session manager; ready once it has
# announced itself on the root window (EWMH).
wm_ready() { x xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_wm() {
    [ "$GLYPHGRID_WM" = openbox ] || fail "unknown window manager '$GLYPHGRID_WM'"
    mkdir -p "$WORK/home"
    HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config openbox --sm-disable >"$WORK/wm.log" 2>&1 &
    PIDS+=($!)
    poll 20 wm_ready || fail "openbox did not start: $(cat "$WORK/wm.log")"
}

# start_weston [SOCKET]: a headless Weston for the case, logging the protocol requests it gets to
# $WORK/weston.log; sets WAYLAND_SOCKET_NAME.
start_weston() {
    WAYLAND_SOCKET_NAME=${1:-glyphgrid-e2e}
    weston --backend=headless-backend.so --socket="$WAYLAND_SOCKET_NAME" --idle-time=0 \
        --log="$WORK/weston.log" --logger-scopes=log,proto >"$WORK/weston.out" 2>&1 &
    PIDS+=($!)
    poll 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME" ||
        fail "Weston did not start: $(cat "$WORK/weston.out" "$WORK/weston.log")"
}

# The program's top-level window, found by its start-up title.
find_window() {
    WIN=$(x xdotool search --onlyvisible --name '^\$00/0$' 2>/dev/null | head -n 1)
    [ -n "$WIN" ]
}

window_or_exit() { find_window || ! kill -0 "$APP_PID" 2>/dev/null; }

# run_app [ENV...]: starts the program in RUN_DIR in the background, with env's changes ENV;
# APP_PID is its process. Its stderr is $WORK/app.err; with APP_STDERR=dead_pipe a pipe whose
# reader has gone, with APP_STDERR=size_limit that file grown to the file-size limit that the
# program runs under. A write to either raises SIGPIPE or SIGXFSZ, at their default action here
# as in a terminal's program (a script's may be ignored).
# shellcheck disable=SC2120  # the cases pass ENV
run_app() {
    # A background job of a script starts with SIGINT ignored; a terminal's program does not.
    case ${APP_STDERR:-file} in
    file)
        (cd "$RUN_DIR" && exec env --default-signal=INT "$@" "${GLYPHGRID:?}") \
            2>"$WORK/app.err" &
        ;;
    dead_pipe)
        (cd "$RUN_DIR" && exec env --default-signal=INT,PIPE "$@" "${GLYPHGRID:?}") \
            2> >(exec true) &
        ;;
    size_limit)
        # 4 MiB, past Qt's own files, such as a Wayland window's shared memory
        rm -f "$WORK/app.err"
        truncate -s 4M "$WORK/app.err"
        (cd "$RUN_DIR" && ulimit -f 4096 && exec env --default-signal=INT,XFSZ "$@" \
            "${GLYPHGRID:?}") 2>>"$WORK/app.err" &
        ;;
    *) fail "APP_STDERR is '$APP_STDERR'" ;;
    esac
    APP_PID=$!
}

start_app() {
    run_app
    APP_RC=
    poll 60 window_or_exit || fail "no window titled \$00/0 appeared"
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended at start"
}

app_exited() {
    kill -0 "$APP_PID" 2>/dev/null && return 1
    local rc=0
    wait "$APP_PID" || rc=$?
    APP_RC=$rc
    APP_PID=
}

# wait_exit WHY: the program must end by itself after WHY; its status lands in APP_RC.
wait_exit() {
    poll 30 app_exited || fail "the program did not exit after $1"
}

title() { x xdotool getwindowname "$WIN"; }
title_is() { [ "$(title)" = "$1" ]; }
expect_title() {
    poll 10 title_is "$1" || fail "title is '$(title)', expected '$1'"
}

# pointer_to X Y: moves the pointer to canvas pixel (X, Y) of the program's window.
pointer_to() { x xdotool mousemove --window "$WIN" $(($1 * SCALE)) $(($2 * SCALE)); }

# hover X Y: enters the window at (X, Y), then moves one pixel further, so the second move
# is the one that repaints. A busy machine can deliver two quick moves as one, which then only
# counts as entering: over a cell the pointer goes on moving, bounded, until the title shows it.
hover() {
    pointer_to "$1" "$2"
    pointer_to $(($1 + 1)) $(($2 + 1))
    [ "$1" -ge 0 ] && [ "$1" -lt 255 ] && [ "$2" -ge 0 ] && [ "$2" -lt 255 ] || return 0
    local code=$(( ($2 + 1) / 16 * 16 + ($1 + 1) / 16 )) tries=0
    local want
    want=$(printf '$%02X/%d' "$code" "$code")
    until title_is "$want" || [ $tries -ge 20 ]; do
        sleep 0.05
        pointer_to "$1" "$2"
        pointer_to $(($1 + 1)) $(($2 + 1))
        tries=$((tries + 1))
    done
}

# window_shows PAGE X Y: the window's pixels equal the chart that the renderer paints for PAGE
# with the pointer at (X, Y), each pixel SCALE x SCALE; each expected image is painted once.
window_shows() {
    local expected="$WORK/expected-$SCALE-$1-$2-$3.rgb"
    if [ ! -s "$expected" ]; then
        "${SNAPSHOT:?}" "$1" "$2" "$3" "$WORK/expected.ppm" >/dev/null &&
            x convert "$WORK/expected.ppm" -scale "$((100 * SCALE))%" -depth 8 \
                "rgb:$WORK/expected.rgb" &&
            mv "$WORK/expected.rgb" "$expected" || return 1
    fi
    x import -window "$WIN" -depth 8 "rgb:$WORK/window.rgb" 2>/dev/null &&
        cmp -s "$expected" "$WORK/window.rgb"
}
expect_chart() {
    poll 10 window_shows "$@" || fail "the window does not show page $1 with the pointer at $2,$3"
}

# clipboard_hex: the clipboard's text as UTF-8, in hex; "none" when nobody holds it.
clipboard_hex() {
    local bytes
    bytes=$(x xclip -selection clipboard -o 2>/dev/null | od -An -tx1 | tr -d ' \n') ||
        bytes=none
    echo "${bytes:-none}"
}
clipboard_is() { [ "$(clipboard_hex)" = "$1" ]; }
expect_clipboard() {
    poll 10 clipboard_is "$1" || fail "clipboard holds '$(clipboard_hex)', expected '$1'"
}

# Visible windows of the program other than the chart: its popup menu or its About box.
other_window() {
    OTHER=$(x xdotool search --onlyvisible --class glyphgrid 2>/dev/null | grep -vx "$WIN" |
        head -n 1)
    [ -n "$OTHER" ]
}
no_other_window() { ! other_window; }

# open_menu X Y: right click at canvas pixel (X, Y); waits for the popup menu.
open_menu() {
    hook_focus_for_menu
    hover "$1" "$2"
    x xdotool click 3
    poll 10 other_window || fail "no popup menu appeared"
}

# choose KEY...: picks a menu item with the keyboard; the menu holds the keyboard while open.
choose() { x xdotool key "$@" Return; }
# choose_page KEY...: as choose, for an item that closes the menu and opens nothing.
choose_page() {
    choose "$@"
    poll 10 no_other_window || fail "the popup menu stayed open"
}

# about_box: true once the About box is up; ABOUT is its window.
about_box() {
    ABOUT=$(x xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -n 1) &&
        [ -n "$ABOUT" ]
}
# open_about: opens the About box from the popup menu and waits for it; ABOUT is its window.
open_about() {
    open_menu "$(cell_x 0x41)" "$(cell_y 0x41)"
    choose Down Down Down Down
    poll 10 about_box || fail "no window titled About"
}
# check_about_box SCALING...: the About box ABOUT, opened from cell 0x41, shows the About text
# as tesseract reads it off the screen once convert has applied SCALING (what suits the
# platform's font; the shot is $WORK/about.png), and the chart takes no pointer input while it
# is up.
check_about_box() {
    local scaling=("$@")
    read_box() {
        x import -window "$ABOUT" "$WORK/about.png" 2>/dev/null &&
            x convert "$WORK/about.png" "${scaling[@]}" "$WORK/about3.png" &&
            x tesseract "$WORK/about3.png" - 2>/dev/null >"$WORK/about.txt" &&
            grep -qxF "Glyphgrid $GLYPHGRID_VERSION by Marrowfen" "$WORK/about.txt"
    }
    poll 10 read_box || fail "the About box reads: $(cat "$WORK/about.txt" 2>/dev/null)"
    hover "$(cell_x 0x99)" "$(cell_y 0x99)"
    sleep 0.2
    title_is '$41/65' || fail "the chart reacted behind the About box: '$(title)'"
}
# expect_about_closed: the About box has gone, and the chart takes the pointer again.
expect_about_closed() {
    poll 10 no_other_window || fail "the About box stayed open after OK"
    hover "$(cell_x 0x99)" "$(cell_y 0x99)"
    expect_title '$99/153'
}

# start_on_page_2 [about]: starts the program and chooses page 2 from its menu; with "about",
# then opens the About box over the chart, so that a nested loop runs.
start_on_page_2() {
    start_app
    open_menu "$(cell_x 0x41)" "$(cell_y 0x41)"
    choose_page Down Down Down
    expect_chart 2 0 0
    [ "${1:-}" != about ] || open_about
}

# press_escape: Escape goes down and stays down until the program has gone, as a person's key
# does for a while; a press and release in one burst can both be handled before the program
# polls the key, and then the poll does not count it.
press_escape() {
    x xdotool windowfocus --sync "$WIN"
    x xdotool keydown Escape
    wait_exit Escape
    x xdotool keyup Escape
}

# frame_geometry: the outer frame of the program's window as "LEFT TOP WIDTH HEIGHT", from the
# window's place on the root and the frame extents its window manager announced (none without).
frame_geometry() {
    local info left top width height extents l=0 r=0 t=0 b=0
    info=$(x xwininfo -id "$WIN")
    left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    width=$(awk '/Width:/ {print $2}' <<<"$info")
    height=$(awk '/Height:/ {print $2}' <<<"$info")
    extents=$(x xprop -id "$WIN" _NET_FRAME_EXTENTS | { grep -o '= .*' || true; } | tr -d '=,')
    [ -z "$extents" ] || read -r l r t b <<<"$extents"
    echo "$((left - l)) $((top - t)) $((width + l + r)) $((height + t + b))"
}

# keeper_gone: the clipboard keeper has ended (a zombie of an init that does not reap counts).
keeper_gone() {
    local state
    state=$(awk '{print $3}' "/proc/$KEEPER_PID/stat" 2>/dev/null) || return 0
    [ "$state" = Z ]
}

# file_hex PATH: the file's bytes in hex.
file_hex() { od -An -tx1 "$1" | tr -d ' \n'; }
# crlf_hex LINE...: the hex of the lines, each ended by CR LF.
crlf_hex() { printf '%s\r\n' "$@" | od -An -tx1 | tr -d ' \n'; }
settings_hex() { echo "efbbbf0d0a$(crlf_hex "[general]" "encoding = $1" "hexnum = $2")"; }
# icon_hex SIZE: the pixels of the window's SIZE x SIZE icon as ARGB words in hex, or nothing.
icon_hex() {
    x xprop -id "$WIN" -notype 32c _NET_WM_ICON | tr -d ',' | awk -v size="$1" '
        { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+$/) v[n++] = $i }
        END {
            for (i = 0; i + 2 <= n; i += 2 + v[i] * v[i + 1]) {
                if (v[i] == size && v[i + 1] == size) {
                    for (j = 0; j < size * size; j++) printf "%08x", v[i + 2 + j]
                    exit
                }
            }
        }'
}

# png_hex FILE: the PNG's pixels as ARGB words in hex, as icon_hex gives them.
png_hex() {
    x convert "$1" -depth 8 rgba:- | od -An -v -tu1 | awk '
        { for (i = 1; i <= NF; i++) b[n++] = $i }
        END {
            for (i = 0; i < n; i += 4) printf "%02x%02x%02x%02x", b[i + 3], b[i], b[i + 1], b[i + 2]
        }'
}

# close_request: asks the program's window to close, as a window manager's close box does.
close_request() {
    hook_close_request || fail "could not send the close request"
}

# check_exits: Escape and close_request end the program the same way, saving the page and
# replacing the whole settings file, on the display already started. Table: how to end;
# glgr.ini before (LF lines, empty for none); the page shown at start; encoding and hexnum saved.
check_exits() {
    local table=(
        "escape||1|1|0"
        "close||1|1|0"
        "close|[general]\nencoding=0\nextra=5\n[other]\nk=v\n|0|0|1"
        "escape|[General]\nEncoding = 2\nhexnum = 0\n|2|2|0"
    )
    local row how before page encoding hexnum
    for row in "${table[@]}"; do
        IFS='|' read -r how before page encoding hexnum <<<"$row"
        rm -f "$RUN_DIR/glgr.ini"
        [ -z "$before" ] || printf '%b' "$before" >"$RUN_DIR/glgr.ini"
        start_app
        expect_chart "$page" 0 0
        if [ "$how" = escape ]; then
            press_escape
        else
            close_request
            wait_exit "the close request, from '$before'"
        fi
        expect_saved "$how from '$before'" "$encoding" "$hexnum"
    done
}

# check_entering: on the start-up chart of page 1, entering the window repaints nothing (a click
# without moving copies the cell, and once the clipboard shows it, the entering move has been
# handled too); the move after it outlines the cell under the pointer; the right-hand strip has
# no cell, so the outline goes and the title stays.
check_entering() {
    pointer_to "$(cell_x 0x41)" "$(cell_y 0x41)"
    x xdotool click 1
    expect_clipboard 41
    title_is '$00/0' || fail "entering the window set the title to '$(title)'"
    window_shows 1 0 0 || fail "entering the window repainted it"
    pointer_to "$(cell_x 0x42)" "$(cell_y 0x42)"
    expect_title '$42/66'
    expect_chart 1 "$(cell_x 0x42)" "$(cell_y 0x42)"
    # The right-hand strip has no cell: the outline goes, the title stays.
    pointer_to 260 100
    expect_chart 1 260 100
    title_is '$42/66' || fail "the strip changed the title to '$(title)'"
}

# check_copies: a click on the strip copies nothing (a move to another cell afterwards shows
# that the click has been handled); a click on a cell copies the character of its code point,
# "A" for 0x41 and U+00C1 for 0xC1, as UTF-8.
check_copies() {
    hover 260 100
    x xdotool click 1
    hover "$(cell_x 0x10)" "$(cell_y 0x10)"
    expect_title '$10/16'
    clipboard_is none || fail "a click on the strip copied '$(clipboard_hex)'"

    local code expected
    for code in 0x41:41 0xC1:c381; do
        expected=${code#*:}
        code=${code%:*}
        hover "$(cell_x "$code")" "$(cell_y "$code")"
        x xdotool click 1
        expect_clipboard "$expected"
    done
}

# Cell (c, r) of the chart covers x 16c..16c+15, y 16r..16r+15: a point well inside cell CODE.
cell_x() { echo $((16 * ($1 % 16) + 9)); }
cell_y() { echo $((16 * ($1 / 16) + 5)); }

# expect_saved WHAT ENCODING HEXNUM: the program ended with status 0 and saved exactly that
# page in glgr.ini; WHAT names the ending in a failure.
expect_saved() {
    [ "$APP_RC" = 0 ] || fail "$1: exit status $APP_RC"
    local want got
    want=$(settings_hex "$2" "$3")
    got=$(file_hex "$RUN_DIR/glgr.ini")
    [ "$got" = "$want" ] || fail "$1: glgr.ini holds $got, not $want"
}

# check_moves: from the start-up chart of page 1, moves inside a cell, across cells, onto the
# strip and back; after every move the window shows exactly the chart that the snapshot tool
# paints for that pointer, however little or much changed on screen. A move inside a cell
# changes nothing, so a click after it, seen on the clipboard, shows that the move was handled
# before the pixels are read.
check_moves() {
    expect_chart 1 0 0
    local x y
    x=$(cell_x 0x41)
    y=$(cell_y 0x41)
    hover "$x" "$y"
    expect_title '$41/65'
    expect_chart 1 $((x + 1)) $((y + 1))

    pointer_to $((x + 4)) $((y + 6))
    x xdotool click 1
    expect_clipboard 41
    window_shows 1 $((x + 4)) $((y + 6)) || fail "a move inside cell 0x41 changed the window"
    title_is '$41/65' || fail "a move inside cell 0x41 set the title to '$(title)'"

    local code
    for code in 0x42 0x62 0x61; do  # the next cell, another row, back one cell
        pointer_to "$(cell_x "$code")" "$(cell_y "$code")"
        expect_title "$(printf '$%02X/%d' "$code" "$code")"
        expect_chart 1 "$(cell_x "$code")" "$(cell_y "$code")"
    done

    # Onto the strip, where the outline goes and the title stays, and back into the same cell.
    pointer_to 260 "$(cell_y 0x61)"
    expect_chart 1 260 "$(cell_y 0x61)"
    pointer_to "$(cell_x 0x61)" "$(cell_y 0x61)"
    expect_chart 1 "$(cell_x 0x61)" "$(cell_y 0x61)"
    pointer_to $(($(cell_x 0x61) - 5)) $(($(cell_y 0x61) + 8))
    x xdotool click 1
    expect_clipboard 61
    window_shows 1 $(($(cell_x 0x61) - 5)) $(($(cell_y 0x61) + 8)) ||
        fail "a move inside cell 0x61 changed the window"
    title_is '$61/97' || fail "the title is '$(title)' after the strip and back"
}

# check_copy_shown: Shift+left click, Shift+Enter and Ctrl+Shift+C copy the character the cell
# shows, on each page; a byte the page gives no character leaves the clipboard as it was. The
# plain gestures go on copying the code point, and a Shift+right click opens the menu. Starts the
# program for each page; leaves it running, LAST_COPY the clipboard's text in hex. Table: page;
# gesture; cell; the clipboard's UTF-8 in hex then ("same" for unchanged).
check_copy_shown() {
    local table=(
        "2 shift+click 0xC1 d091" "2 plain_click 0xC1 c381" "2 shift+Return 0x98 same"
        "1 shift+Return 0xC1 e294b4" "1 ctrl+shift+c 0x01 e298ba" "1 Return 0x01 01"
        "0 shift+click 0x9A c2a0" "0 shift+click 0xC1 d0b0" "0 ctrl+shift+c 0x80 e29480"
    )
    local row page how code want shown=''
    LAST_COPY=none
    for row in "${table[@]}"; do
        read -r page how code want <<<"$row"
        if [ "$page" != "$shown" ]; then
            [ -z "$APP_PID" ] || press_escape
            printf '[general]\nencoding=%s\n' "$page" >"$RUN_DIR/glgr.ini"
            start_app
            focus_window
            shown=$page
        fi
        hover "$(cell_x "$code")" "$(cell_y "$code")"
        expect_title "$(cell_title "$code")"
        case $how in
        shift+click) x xdotool keydown shift click 1 keyup shift ;;
        plain_click) x xdotool click 1 ;;
        *) x xdotool key "$how" ;;
        esac
        if [ "$want" = same ]; then
            # A move afterwards shows that the copy has been handled.
            x xdotool key Left
            expect_title "$(cell_title $((code - 1)))"
            clipboard_is "$LAST_COPY" || fail "$how on $code of page $page copied '$(clipboard_hex)'"
        else
            expect_clipboard "$want"
            LAST_COPY=$want
        fi
    done
    # A Shift+right click is a right click.
    hook_focus_for_menu
    hover "$(cell_x 0x41)" "$(cell_y 0x41)"
    x xdotool keydown shift click 3 keyup shift
    poll 10 other_window || fail "Shift+right click opened no menu"
    choose_page Down
}

# Keys go to the window with the X focus, which nothing gives it without a window manager.
focus_window() { x xdotool windowfocus --sync "$WIN"; }

# cell_title CODE: the title the chart shows with cell CODE outlined.
cell_title() { printf '$%02X/%d' "$1" "$1"; }

# check_keys: from the start-up chart of page 1, each row's keys outline the cell (stopping at
# the edges), pixel for pixel as the pointer would at the cell's centre; then a key goes on from
# the cell the pointer outlined last, Enter, Space and Ctrl+C copy the outlined cell, Shift+F10
# and the Menu key open the popup menu, whose items the keys then choose.
check_keys() {
    expect_chart 1 0 0
    focus_window
    local table=(
        "Right:0x01" "Down Down:0x21" "End:0x2F" "Right:0x2F" "ctrl+End:0xFF" "Down:0xFF"
        "Page_Up:0x0F" "Home:0x00" "Up:0x00" "Page_Down:0xF0" "ctrl+Home:0x00"
    )
    local row keys code
    for row in "${table[@]}"; do
        IFS=: read -r keys code <<<"$row"
        # shellcheck disable=SC2086 # one word per key
        x xdotool key $keys
        expect_title "$(cell_title "$code")"
        expect_chart 1 $((16 * (code % 16) + 8)) $((16 * (code / 16) + 8))
    done

    hover "$(cell_x 0x41)" "$(cell_y 0x41)"
    expect_title '$41/65'
    for row in "Return:0x42:42" "space:0x43:43" "ctrl+c:0x44:44"; do
        IFS=: read -r keys code expected <<<"$row"
        x xdotool key Right
        expect_title "$(cell_title "$code")"
        x xdotool key "$keys"
        expect_clipboard "$expected"
    done

    # From CP866 to Cp1251, and from there to KOI8R.
    x xdotool key shift+F10
    poll 10 other_window || fail "Shift+F10 opened no menu"
    if [ "$KEY_MENU_ON_CHECKED" = 1 ]; then choose_page Down; else choose_page Down Down Down; fi
    expect_title '$00/0'
    expect_chart 2 0 0
    focus_window
    x xdotool key Menu
    poll 10 other_window || fail "the Menu key opened no menu"
    if [ "$KEY_MENU_ON_CHECKED" = 1 ]; then choose_page Up Up; else choose_page Down; fi
    expect_chart 0 0 0
}

# start_atspi: a session bus with the accessibility bus beside it, as a desktop session has;
# Qt serves it though no screen reader has asked. Ready once the bus answers for its address.
start_atspi() {
    dbus-daemon --session --nofork --print-address=5 5>"$WORK/dbus.address" \
        >"$WORK/dbus.log" 2>&1 &
    PIDS+=($!)
    poll 10 test -s "$WORK/dbus.address" || fail "no session bus: $(cat "$WORK/dbus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/dbus.address")
    export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
    PIDS+=($!)
    atspi_ready() {
        x dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1
    }
    poll 10 atspi_ready || fail "no accessibility bus: $(cat "$WORK/atspi.log")"
}

# start_speech: a speech server of the case's own whose only voice appends each message it is
# given to $WORK/spoken.txt, one line each: the text a speech engine would get. Its audio goes
# to libao's null device, as the case has no sound card. Clients find it by SPEECHD_ADDRESS.
start_speech() {
    local conf=$WORK/speech
    mkdir -p "$conf/modules" "$conf/log" "$WORK/home"
    echo default_driver=null >"$WORK/home/.libao"
    : >"$WORK/spoken.txt"
    cat >"$conf/speechd.conf" <<CONF
LogLevel 3
LogDir "$conf/log"
AudioOutputMethod "libao"
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
DefaultLanguage "en"
CONF
    # The module puts the message, its quotes escaped, in place of \$DATA.
    cat >"$conf/modules/file.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' \\'\$DATA\\' >>'$WORK/spoken.txt'"
AddVoice "en" "MALE1" "file"
GenericLanguage "en" "en" "utf-8"
CONF
    HOME=$WORK/home speech-dispatcher --run-single --timeout 0 --config-dir "$conf" \
        --communication-method unix_socket --socket-path "$conf/speechd.sock" \
        --log-dir "$conf/log" >"$conf/server.log" 2>&1 &
    PIDS+=($!)
    poll 10 test -S "$conf/speechd.sock" || fail "no speech server: $(cat "$conf/server.log")"
    export SPEECHD_ADDRESS=unix_socket:$conf/speechd.sock
}

# start_orca logged|quiet: the screen reader, with its stock settings in a folder of the case,
# over the accessibility bus of start_atspi and the speech server of start_speech. Logged, its
# debug log, which has each utterance as Orca worded it, is $WORK/orca.log; quiet leaves it out,
# as a user's Orca does, for measuring. Ready once it has said so.
start_orca() {
    local log=(--debug-file "$WORK/orca.log")
    [ "$1" != quiet ] || log=()
    mkdir -p "$WORK/orca"
    # Orca refuses to start beside another of the same user, whatever its session: wait for a
    # run elsewhere on the machine (another build's case, a benchmark) to end, and where two
    # start together and refuse each other, try again a moment later.
    no_orca() { ! pgrep -u "$(id -u)" -x orca >/dev/null; }
    orca_ready() { grep -q '^Screen reader on' "$WORK/spoken.txt"; }
    orca_ready_or_gone() { orca_ready || ! kill -0 "$ORCA_PID" 2>/dev/null; }
    local tries
    for tries in 1 2 3 4 5 6; do
        poll 200 no_orca || fail "another Orca of this user runs: $(pgrep -a -u "$(id -u)" -x orca)"
        HOME=$WORK/home orca --user-prefs "$WORK/orca" "${log[@]}" >"$WORK/orca.out" 2>&1 &
        ORCA_PID=$!
        PIDS+=("$ORCA_PID")
        poll 30 orca_ready_or_gone || fail "Orca said nothing: $(tail -n 20 "$WORK/orca.out")"
        if orca_ready; then
            # It speaks before it starts taking events.
            sleep 1
            return 0
        fi
        wait "$ORCA_PID" || true
        grep -q 'Another screen reader' "$WORK/orca.out" || break
        sleep "0.$((RANDOM % 10))$tries"
    done
    fail "Orca did not start: $(tail -n 20 "$WORK/orca.out")"
}

# spoken_since LINE: what the speech server was given after its first LINE lines.
spoken_since() { tail -n +$(($1 + 1)) "$WORK/spoken.txt"; }
spoken_lines() { wc -l <"$WORK/spoken.txt"; }

# speech_settled LINES: the speech server has been given more than LINES lines, and nothing for
# the last second: Orca has finished what it had to say.
speech_settled() {
    local now
    now=$(spoken_lines)
    [ "$now" -gt "$1" ] || return 1
    sleep 1
    [ "$(spoken_lines)" = "$now" ]
}
