#!/usr/bin/env bash
# cases.sh CASE: one end-to-end case of the program in its own Xvfb, driven by real X clients.
. "$(dirname "$0")/lib.sh"

case_title() {
    : "${ICONS:?}" "${DESKTOP_ENTRY:?}"
    start_x
    start_app
    expect_chart 1 0 0
    # The program's icon rides on the window in every size up to 128 px and no other, pixel
    # for pixel the icons installed for the desktop.
    local icons size want=
    for size in 16 20 24 32 48 64 128; do want+="Icon ($size x $size) "; done
    icons=$(x xprop -id "$WIN" _NET_WM_ICON | { grep -o 'Icon ([0-9]* x [0-9]*)' || true; } |
        tr '\n' ' ')
    [ "$icons" = "$want" ] || fail "window icons: '$icons'"
    for size in 16 20 24 32 48 64 128; do
        [ "$(icon_hex $size)" = "$(png_hex "$ICONS/glyphgrid-$size.png")" ] ||
            fail "the window's $size x $size icon differs from glyphgrid-$size.png"
    done
    # Desktops find the window's menu entry, and so its name and icon, by its class.
    local class
    class=$(sed -n 's/^StartupWMClass=//p' "$DESKTOP_ENTRY")
    x xprop -id "$WIN" WM_CLASS | grep -qF "\"$class\"" ||
        fail "WM_CLASS $(x xprop -id "$WIN" WM_CLASS) lacks the entry's '$class'"

    check_entering
}

case_moves() {
    start_x
    start_app
    check_moves
}

case_clipboard() {
    start_x
    start_app
    check_copies
    # The strip copies nothing after a real copy either.
    hover 260 100
    x xdotool click 1
    hover "$(cell_x 0x10)" "$(cell_y 0x10)"
    expect_title '$10/16'
    clipboard_is c381 || fail "a click on the strip replaced the clipboard with '$(clipboard_hex)'"
}

case_menu() {
    start_x
    start_app
    hover "$(cell_x 0x41)" "$(cell_y 0x41)"
    expect_title '$41/65'
    expect_chart 1 "$(cell_x 0x41)" "$(cell_y 0x41)"

    # Items: KOI8R, CP866, Cp1251, separator, About. Each choice outlines cell 0 wherever the
    # pointer is; cell 0x01 has ink on CP866 only, so the picture shows the page really changed.
    open_menu "$(cell_x 0x41)" "$(cell_y 0x41)"
    choose_page Down Down Down
    expect_title '$00/0'
    expect_chart 2 0 0

    open_menu "$(cell_x 0x52)" "$(cell_y 0x52)"
    expect_title '$52/82'
    choose_page Down
    expect_title '$00/0'
    expect_chart 0 0 0

    press_escape
    expect_saved Escape 0 0

    start_app
    expect_chart 0 0 0
}

case_about() {
    start_x
    start_app
    open_about
    local box=$ABOUT
    # It carries the program's icon, as the chart's window does.
    window_icon() { x xprop -id "$1" -notype 32c _NET_WM_ICON; }
    [ "$(window_icon "$box")" = "$(window_icon "$WIN")" ] ||
        fail "the About box's icon: $(window_icon "$box" | cut -c1-80)"

    check_about_box -scale 300%

    # The one button sits alone in the lower half of the box: click its middle.
    # shellcheck disable=SC2034  # the eval sets all of them; only some are read
    local WIDTH HEIGHT X Y SCREEN WINDOW geometry
    eval "$(x xdotool getwindowgeometry --shell "$box")"
    local half=$((HEIGHT / 2))
    geometry=$(x convert "$WORK/about.png" -crop "${WIDTH}x$half+0+$half" +repage -fuzz 10% \
        -trim -format '%w %h %X %Y' info:)
    local bw bh bx by
    read -r bw bh bx by <<<"${geometry//+/}"
    [ "$bw" -gt 20 ] && [ "$bh" -gt 10 ] || fail "no button found in the About box ($geometry)"
    x xdotool mousemove --window "$box" $((bx + bw / 2)) $((half + by + bh / 2)) click 1
    expect_about_closed
    expect_chart 1 "$(cell_x 0x99)" "$(cell_y 0x99)"

    # The keyboard is back with the chart: Escape ends it without anyone giving it the focus.
    x xdotool keydown Escape
    wait_exit "Escape after the About box"
    x xdotool keyup Escape
    [ "$APP_RC" = 0 ] || fail "exit status $APP_RC"
}

# Escape and the close box save alike.
case_exit() {
    start_x
    check_exits
}

# A save that cannot be written (here: a file-size limit of 0) names the file's full path and
# the cause on stderr and exits 1, and the old file stays as it was, with nothing left beside it. Under the limit a
# write to any regular file fails, so stderr goes through a pipe; SIGXFSZ is ignored so that a
# font cache written at start cannot end the program early.
case_save_fails() {
    start_x
    printf '[general]\nencoding=2\n' >"$RUN_DIR/glgr.ini"
    local before
    before=$(file_hex "$RUN_DIR/glgr.ini")
    (cd "$RUN_DIR" && trap '' XFSZ && ulimit -f 0 && exec "$GLYPHGRID") \
        2> >(exec cat >"$WORK/app.err") &
    APP_PID=$!
    poll 60 window_or_exit || fail "no window titled \$00/0 appeared"
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended at start"
    expect_chart 2 0 0
    close_request
    wait_exit "the close request"
    [ "$APP_RC" = 1 ] || fail "exit status $APP_RC"
    stderr_is() {
        [ "$(cat "$WORK/app.err")" = \
            "glyphgrid: cannot save $(cd "$RUN_DIR" && pwd -P)/glgr.ini: File too large" ]
    }
    poll 5 stderr_is || fail "stderr is not the one line naming the full path and the cause"
    [ "$(file_hex "$RUN_DIR/glgr.ini")" = "$before" ] ||
        fail "glgr.ini holds $(file_hex "$RUN_DIR/glgr.ini")"
    [ "$(ls -A "$RUN_DIR")" = glgr.ini ] || fail "files left beside glgr.ini: $(ls -A "$RUN_DIR")"
}

# The signals of a logout, a closed terminal and Ctrl+C save like the close box, also while a
# nested loop (the About box) runs. Table: signal; whether the About box is up.
case_signals() {
    start_x
    local row signal about
    for row in TERM: HUP: INT: TERM:about; do
        IFS=: read -r signal about <<<"$row"
        rm -f "$RUN_DIR/glgr.ini"
        start_on_page_2 "$about"
        kill -"$signal" "$APP_PID"
        wait_exit "SIG$signal"
        expect_saved "SIG$signal" 2 0
    done
}

# The exit status is the save's, whatever else happens on the way out. Table: what happens;
# whether the save can succeed. A SIGHUP a few ms after the SIGTERM, which lands around the save
# or after it, at several delays; a failed save (glgr.ini is a directory) with stderr on a pipe
# whose reader has gone; one with stderr in a file that the file-size limit lets take no line,
# where the line must not be cut either (the limit is in 1024-byte blocks); a line of Qt's as the
# application starts, on either. With the default SIGPIPE or SIGXFSZ (a script's may be
# ignored), a plain write would end it with 141 or 153.
case_exit_status() {
    start_x
    # The limited run must not meet a font cache to write: the first run has written it.
    start_app
    close_request
    wait_exit "the first close request"
    local row how delay
    for row in hup:0.002 hup:0.003 hup:0.005 hup:0.01 dead_pipe: size_limit: qt_line:dead_pipe \
        qt_line:size_limit; do
        IFS=: read -r how delay <<<"$row"
        rm -rf "$RUN_DIR/glgr.ini"
        case $how in
        qt_line)
            # A line of Qt's as the application starts (here: no such style) meets that stderr.
            APP_STDERR=$delay run_app QT_STYLE_OVERRIDE=none-such
            poll 60 window_or_exit || fail "no window titled \$00/0 appeared"
            close_request
            wait_exit "the close request, Qt's line at start on $delay"
            expect_saved "Qt's line at start on $delay" 1 0
            ;;
        hup)
            start_on_page_2
            kill -TERM "$APP_PID"
            sleep "$delay"
            kill -HUP "$APP_PID" 2>/dev/null || true
            wait_exit "SIGTERM, then SIGHUP after $delay s"
            expect_saved "SIGHUP $delay s after SIGTERM" 2 0
            ;;
        dead_pipe)
            mkdir "$RUN_DIR/glgr.ini"
            # The reader ends at once; the program's line then meets a pipe nobody reads.
            (cd "$RUN_DIR" && exec env --default-signal=PIPE "$GLYPHGRID") 2> >(exec true) &
            APP_PID=$!
            poll 60 window_or_exit || fail "no window titled \$00/0 appeared"
            close_request
            wait_exit "the close request, stderr on a dead pipe"
            [ "$APP_RC" = 1 ] || fail "failed save, stderr on a dead pipe: exit status $APP_RC"
            ;;
        size_limit)
            mkdir "$RUN_DIR/glgr.ini"
            head -c 2020 /dev/zero | tr '\0' x >"$WORK/limited.err"
            (cd "$RUN_DIR" && ulimit -f 2 && exec env --default-signal=XFSZ "$GLYPHGRID") \
                2>>"$WORK/limited.err" &
            APP_PID=$!
            poll 60 window_or_exit || fail "no window titled \$00/0 appeared"
            close_request
            wait_exit "the close request, stderr at its size limit"
            [ "$APP_RC" = 1 ] || fail "failed save, stderr at its size limit: exit status $APP_RC"
            [ "$(wc -c <"$WORK/limited.err")" = 2020 ] ||
                fail "stderr took part of a line: $(tail -c +2021 "$WORK/limited.err")"
            ;;
        esac
    done
}

# Ten instances sent SIGTERM at once all save, one after another, whether glgr.ini was there
# before or not: every status is 0, the file is one whole version and nothing is left beside it.
case_together() {
    start_x
    local round i pids windows base=("${PIDS[@]}")
    count_windows() {
        windows=$(x xdotool search --onlyvisible --name '^\$00/0$' 2>/dev/null | wc -l)
        [ "$windows" -ge 10 ]
    }
    for round in "[general]\nencoding=2\n" ""; do
        rm -f "$RUN_DIR/glgr.ini"
        [ -z "$round" ] || printf '%b' "$round" >"$RUN_DIR/glgr.ini"
        pids=()
        for i in $(seq 10); do
            (cd "$RUN_DIR" && exec "$GLYPHGRID") 2>>"$WORK/app.err" &
            pids+=($!)
            PIDS+=($!)  # reaped by the cleanup, should the case fail
        done
        poll 120 count_windows || fail "only $windows of the ten windows appeared"
        kill -TERM "${pids[@]}"
        for i in "${pids[@]}"; do
            APP_PID=$i
            wait_exit "SIGTERM to all ten"
            [ "$APP_RC" = 0 ] || fail "an instance ended with status $APP_RC (from '$round')"
        done
        PIDS=("${base[@]}")
        local want
        want=$(settings_hex 1 0)
        [ -z "$round" ] || want=$(settings_hex 2 1)  # hexnum is 1 where the file lacks it
        [ "$(file_hex "$RUN_DIR/glgr.ini")" = "$want" ] ||
            fail "glgr.ini holds $(file_hex "$RUN_DIR/glgr.ini") (from '$round')"
        [ "$(ls -A "$RUN_DIR")" = glgr.ini ] ||
            fail "files left beside glgr.ini: $(ls -A "$RUN_DIR")"
    done
}

# The copied character outlives the program: a process of its own keeps serving it, holding
# nothing but its X connection, until another client takes the clipboard.
case_clipboard_kept() {
    : "${KEEPER:?}"
    start_x
    start_app
    hover "$(cell_x 0xC1)" "$(cell_y 0xC1)"
    x xdotool click 1
    expect_clipboard c381
    press_escape
    [ "$APP_RC" = 0 ] || fail "exit status $APP_RC"
    expect_clipboard c381
    local keeper
    keeper=$(x xdotool search --name '^glyphgrid-clipboard$' | head -n 1)
    [ -n "$keeper" ] || fail "nobody keeps the clipboard"
    KEEPER_PID=$(x xprop -id "$keeper" _NET_WM_PID | awk '{print $3}')
    # shellcheck disable=SC2012  # the link targets, which ls -l prints and find does not
    [ "$(ls -l "/proc/$KEEPER_PID/fd" | awk 'NR > 1 {print $NF}' | sed 's/:.*//')" = socket ] ||
        fail "the keeper holds: $(ls -l "/proc/$KEEPER_PID/fd")"
    [ "$(readlink "/proc/$KEEPER_PID/cwd")" = / ] || fail "the keeper keeps its directory busy"
    # The text came through a pipe: on the command line every user would read it.
    local cmdline
    cmdline=$(tr '\0' ' ' <"/proc/$KEEPER_PID/cmdline")
    [[ "$cmdline" =~ ^[^\ ]*/glyphgrid-clipboard\ [0-9]+\ $ ]] ||
        fail "the keeper's command line is more than its owner: '$cmdline'"
    # The forms Qt offers while the program runs. Table: target, its bytes in hex.
    [ "$(x xclip -selection clipboard -o -t TARGETS | LC_ALL=C sort | tr '\n' ' ')" = \
        "STRING TARGETS TEXT TIMESTAMP UTF8_STRING text/plain text/plain;charset=utf-8 " ] ||
        fail "the keeper offers: $(x xclip -selection clipboard -o -t TARGETS | tr '\n' ' ')"
    local row target bytes
    for row in UTF8_STRING:c381 STRING:c1 TEXT:c1 text/plain:c381 \
        'text/plain;charset=utf-8:c381'; do
        target=${row%:*}
        bytes=$(x xclip -selection clipboard -o -t "$target" | od -An -tx1 | tr -d ' \n')
        [ "$bytes" = "${row##*:}" ] || fail "the keeper's $target is '$bytes', not ${row##*:}"
    done

    # Another copy ends it within a second.
    printf x | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    PIDS+=($!)
    for _ in $(seq 20); do
        keeper_gone && break
        sleep 0.05
    done
    keeper_gone || fail "the keeper still runs a second after another copy"
    expect_clipboard 78

    # Started by hand for a window that does not own the clipboard, it leaves it alone.
    local rc=0
    printf y | x "$KEEPER" 0x1 || rc=$?
    [ "$rc" = 0 ] || fail "the keeper for another owner exited $rc"
    clipboard_is 78 || fail "the keeper for another owner took the clipboard"
}

# The copies of check_copy_shown; the last outlives the program, and from the copy on it is
# offered as Latin-1 (STRING, TEXT) only where that holds it.
case_copy_shown() {
    : "${KEEPER:?}"
    start_x
    check_copy_shown
    # From the copy on, and after the exit: only the forms that hold the text.
    targets() { x xclip -selection clipboard -o -t TARGETS | LC_ALL=C sort | tr '\n' ' '; }
    local want_targets="TARGETS TIMESTAMP UTF8_STRING text/plain text/plain;charset=utf-8 "
    [ "$(targets)" = "$want_targets" ] || fail "the running program offers: $(targets)"
    local keeper
    keeper=$(x xdotool search --name '^glyphgrid-clipboard$' | head -n 1)
    KEEPER_PID=$(x xprop -id "$keeper" _NET_WM_PID | awk '{print $3}')
    press_escape
    expect_clipboard "$LAST_COPY"
    [ "$(targets)" = "$want_targets" ] || fail "after the exit the clipboard offers: $(targets)"
}

case_keys() {
    start_x
    start_app
    check_keys
    press_escape
    expect_saved Escape 0 0
}

# What a screen reader meets over AT-SPI, checked by a client of its own (atspi_probe.py).
case_screen_reader() {
    start_x
    start_atspi
    start_app
    focus_window
    timeout 120 /usr/bin/python3 "$(dirname "$0")/atspi_probe.py" "$WIN" >"$WORK/probe.log" 2>&1 ||
        fail "$(cat "$WORK/probe.log")"
}

# What a screen-reader user hears: Orca itself, through a speech server that writes down what it
# is given, against the steps of speech.txt. After each step Orca must have said the step's lines
# in their order, and no other cell: as many lines as there name a cell ("... 1A.").
case_speech() {
    start_x
    start_atspi
    start_speech
    start_orca logged
    start_app
    focus_window
    local fixture
    fixture=$(dirname "$0")/speech.txt
    grep -q '^> ' "$fixture" || fail "no steps in $fixture"
    cells() { grep -cE '(^| )[0-9A-F]{2}\.$' || true; }
    local keys heard want step=0
    while IFS= read -r keys; do
        step=$((step + 1))
        want=$(awk -v step="$step" '/^> / { n++; next } n == step' "$fixture")
        local before=1
        if [ "$keys" != start ]; then
            before=$(spoken_lines)
            local key
            for key in $keys; do
                x xdotool key "$key"
                sleep 1
            done
        fi
        # On a busy machine Orca may speak in bursts: wait for the step's last line, then quiet.
        said_last() { spoken_since "$before" | grep -qxF -- "$(tail -n 1 <<<"$want")"; }
        poll 20 said_last || true
        poll 10 speech_settled "$before" || true
        heard=$(spoken_since "$before")
        # Each wanted line, in order, somewhere after the one before.
        awk 'BEGIN { i = 0 } NR == FNR { want[n++] = $0; next } i < n && $0 == want[i] { i++ }
             END { exit (i < n) }' <(printf '%s\n' "$want") <(printf '%s\n' "$heard") &&
            [ "$(cells <<<"$heard")" = "$(cells <<<"$want")" ] ||
            fail "after '$keys' Orca said:
$heard
--- not:
$want"
    done < <(sed -n 's/^> //p' "$fixture")
}

# On a high-density screen each image pixel covers scale x scale device pixels (at 1.5, 3 x 3
# for every 2 x 2), and the cell under the device pixel is the one outlined and copied, up to the
# last device row. Table: scale, what to do (move, or click), a device pixel, the title or the
# clipboard's text then. A scale's first row is the place to move away to, and be seen there,
# before each move, so that every move changes the title; clicks alternate between neighbours
# for the same reason.
case_high_density() {
    local table=(
        "2 move 200 300 \$96/150"
        "2 move 30 138 \$40/64" "2 move 31 138 \$40/64" "2 move 32 138 \$41/65"
        "2 move 33 138 \$41/65" "2 move 63 138 \$41/65" "2 move 64 138 \$42/66"
        "2 move 511 138 \$4F/79" "2 move 138 480 \$F4/244" "2 move 138 511 \$F4/244"
        "2 click 32 138 41" "2 click 31 138 40" "2 click 33 138 41" "2 click 138 511 c3b4"
        "1.5 move 200 300 \$C8/200"
        "1.5 move 23 100 \$40/64" "1.5 move 24 100 \$41/65" "1.5 move 47 100 \$41/65"
        "1.5 move 48 100 \$42/66" "1.5 move 383 100 \$4F/79" "1.5 move 100 383 \$F4/244"
        "1.5 click 24 100 41" "1.5 click 23 100 40"
    )
    start_x
    local row scale what dx dy want shown='' away=() away_title=''
    for row in "${table[@]}"; do
        read -r scale what dx dy want <<<"$row"
        if [ "$scale" != "$shown" ]; then
            [ -z "$APP_PID" ] || press_escape
            QT_SCALE_FACTOR=$scale start_app
            shown=$scale
            away=("$dx" "$dy")
            away_title=$want
            # Entering takes two moves, which Qt merges into one when both are queued; wiggle
            # by a pixel inside the cell until one of them repaints.
            pointer_to "${away[@]}"
            wiggle() {
                pointer_to $((dx + 1)) $((dy + 1))
                pointer_to "$dx" "$dy"
                title_is "$want"
            }
            poll 10 wiggle || fail "title is '$(title)', expected '$want'"
        elif [ "$what" = move ]; then
            pointer_to "${away[@]}"
            expect_title "$away_title"
            pointer_to "$dx" "$dy"
            expect_title "$want"
        else
            pointer_to "$dx" "$dy"
            x xdotool click 1
            expect_clipboard "$want"
        fi
    done
}

# The outer frame sits in the middle of the screen, rounded down to the device pixel, from the
# first time it shows, on a high-density screen too.
case_frame() {
    start_x
    local screen sw sh left top width height scale
    screen=$(x xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
    read -r sw sh <<<"$screen"
    for scale in 1 2; do
        [ -z "$APP_PID" ] || press_escape
        QT_SCALE_FACTOR=$scale start_app
        read -r left top width height <<<"$(frame_geometry)"
        if under_wm; then
            [ "$width" -gt $((264 * scale)) ] && [ "$height" -gt $((256 * scale)) ] ||
                fail "$GLYPHGRID_WM gave the window no frame: ${width}x$height"
        fi
        [ "$left $top" = "$(((sw - width) / 2)) $(((sh - height) / 2))" ] ||
            fail "at scale $scale, frame ${width}x$height at $left,$top on ${sw}x$sh"
    done
}

# The window manager's own ways to close save like the close box. Table: how; the keys or the
# command.
case_wm_close() {
    under_wm || fail "needs a window manager"
    start_x
    local how
    for how in wmctrl alt+F4; do
        rm -f "$RUN_DIR/glgr.ini"
        start_app
        open_menu "$(cell_x 0x41)" "$(cell_y 0x41)"
        choose_page Down
        expect_chart 0 0 0
        if [ "$how" = wmctrl ]; then
            x wmctrl -i -c "$WIN"
        else
            x xdotool windowactivate --sync "$WIN" key alt+F4
        fi
        wait_exit "$how"
        expect_saved "$how" 0 0
    done
}

# When the X server ends under the program (as at many a logout), Qt ends the process with status
# 1 and its own line; the page chosen in the run is saved first, as at a normal exit. Neither a
# stderr whose reader has gone nor one at its file-size limit may turn that status into a signal
# (141, 153), however Qt's line meets it. Each row has a server of its own. Table: the signal
# that ends the server; whether the About box is up; where stderr goes (run_app's APP_STDERR).
case_display_lost() {
    ! under_wm || fail "the window manager would end with the server first"
    local row signal about xvfb
    for row in TERM::file KILL::file TERM:about:file TERM::dead_pipe KILL::dead_pipe \
        TERM::size_limit KILL::size_limit; do
        IFS=: read -r signal about APP_STDERR <<<"$row"
        rm -f "$RUN_DIR/glgr.ini" "$WORK/display"  # the last server's number
        start_x
        xvfb=${PIDS[-1]}
        start_on_page_2 "$about"
        kill -"$signal" "$xvfb"
        wait "$xvfb" 2>/dev/null || true
        wait_exit "the X server's SIG$signal"
        [ "$APP_RC" = 1 ] || fail "$row: exit status $APP_RC"
        if [ "$APP_STDERR" = file ]; then
            grep -q '^The X11 connection broke' "$WORK/app.err" || fail "$row: no line from Qt"
        fi
        [ "$(file_hex "$RUN_DIR/glgr.ini")" = "$(settings_hex 2 0)" ] ||
            fail "$row: glgr.ini holds $(file_hex "$RUN_DIR/glgr.ini")"
    done
    unset APP_STDERR
}

# The same when the Wayland compositor ends. A headless Weston takes no input, so the page
# cannot be chosen in the run; instead glgr.ini changes on disk while the program runs (as when
# another instance saves), so that only a save of the page the program shows puts it back.
# Table: the signal that ends Weston; where stderr goes.
case_wayland_lost() {
    local row signal
    for row in TERM:file KILL:file TERM:dead_pipe KILL:size_limit; do
        IFS=: read -r signal APP_STDERR <<<"$row"
        rm -f "$WORK/weston.log"  # the last one's requests
        start_weston "glyphgrid-e2e-${row/:/-}"
        printf '[general]\nencoding=2\n' >"$RUN_DIR/glgr.ini"
        start_wayland_app
        printf '[general]\nencoding=0\n' >"$RUN_DIR/glgr.ini"
        kill -"$signal" "${PIDS[-1]}"
        wait_exit "Weston's SIG$signal"
        [ "$APP_RC" = 1 ] || fail "$row: exit status $APP_RC"
        if [ "$APP_STDERR" = file ]; then
            grep -q '^The Wayland connection broke' "$WORK/app.err" ||
                fail "$row: no line from Qt"
        fi
        [ "$(file_hex "$RUN_DIR/glgr.ini")" = "$(settings_hex 2 1)" ] ||
            fail "$row: glgr.ini holds $(file_hex "$RUN_DIR/glgr.ini")"
    done
    unset APP_STDERR
}

# On a session with Wayland and no X the program finds the compositor by itself. Nothing can
# drive a headless Weston's input, so the page comes from glgr.ini, as chosen in an earlier
# run, and the exit is SIGTERM's; the title is read from the compositor's log of requests.
# start_wayland_app: the program on the Weston of start_weston, without X; returns once it has
# titled its window $00/0, which the compositor's log of requests shows.
start_wayland_app() {
    run_app -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" \
        LSAN_OPTIONS="$LSAN_OPTIONS:fast_unwind_on_malloc=0"
    title_sent() { grep -qF 'xdg_toplevel@' "$WORK/weston.log" &&
        grep -F 'set_title(' "$WORK/weston.log" | tail -n 1 | grep -qF 'set_title("$00/0")'; }
    title_or_exit() { title_sent || ! kill -0 "$APP_PID" 2>/dev/null; }
    poll 60 title_or_exit || fail "no window titled \$00/0 on Weston"
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended at start"
}

case_wayland() {
    start_weston
    printf '[general]\nencoding=2\n' >"$RUN_DIR/glgr.ini"
    start_wayland_app
    kill -TERM "$APP_PID"
    wait_exit SIGTERM
    expect_saved SIGTERM 2 1
}

# Without a display to reach, the cause goes to stderr on one line and the status is 1.
case_no_display() {
    local display=9999
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
        display=$((display + 1))
    done
    local row unset_display cause
    for row in "unset|DISPLAY is not set" "set|\":$display\""; do
        IFS='|' read -r unset_display cause <<<"$row"
        local rc=0
        if [ "$unset_display" = unset ]; then
            (cd "$RUN_DIR" && exec env -u DISPLAY -u QT_QPA_PLATFORM "$GLYPHGRID") \
                2>"$WORK/app.err" || rc=$?
        else
            (cd "$RUN_DIR" && exec env -u QT_QPA_PLATFORM DISPLAY=":$display" "$GLYPHGRID") \
                2>"$WORK/app.err" || rc=$?
        fi
        [ "$rc" = 1 ] || fail "display $unset_display: exit status $rc"
        [ "$(wc -l <"$WORK/app.err")" = 1 ] && grep -qF "$cause" "$WORK/app.err" ||
            fail "display $unset_display: stderr does not name '$cause'"
        [ ! -e "$RUN_DIR/glgr.ini" ] || fail "display $unset_display: glgr.ini was written"
    done
}

case_command_line() {
    check_command_line "man glyphgrid"
    # A reader that has gone, or a file at its size limit, fails the answer's write: status 1,
    # not the signal the write raises at its default action.
    local row rc
    for row in dead_pipe size_limit; do
        rc=0
        if [ "$row" = dead_pipe ]; then
            /usr/bin/python3 -c 'import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
r, w = os.pipe()
os.close(r)
os.dup2(w, 1)
os.execv(sys.argv[1], sys.argv[1:])' "$GLYPHGRID" --help 2>/dev/null || rc=$?
        else
            truncate -s 1K "$WORK/help.out"
            (ulimit -f 1 && exec env --default-signal=XFSZ "$GLYPHGRID" --help) \
                >>"$WORK/help.out" 2>/dev/null || rc=$?
        fi
        [ "$rc" = 1 ] || fail "--help to a $row: exit status $rc"
    done
}

"case_$1"
