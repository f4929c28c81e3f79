#!/usr/bin/env bash
# cases.sh CASE: one end-to-end case of the Windows program under Wine, in its own prefix and
# Xvfb, driven by real X clients. GLYPHGRID_WM=openbox runs it under a window manager.
. "$(dirname "$0")/lib.sh"

case_title() {
    start_wine
    start_app
    expect_chart 1 0 0
    # Wine shows the client area as the X window. Without a window manager it stays where the
    # program put it: centred on the 1024 x 768 screen, so its left edge is (1024 - 264) / 2
    # whatever the frame, and its top lies the caption's height below (768 - 256) / 2.
    # shellcheck disable=SC2034  # the eval sets all of them; only some are read
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(x xdotool getwindowgeometry --shell "$WIN")"
    [ "$WIDTH x $HEIGHT" = "264 x 256" ] || fail "the client area is $WIDTH x $HEIGHT"
    if [ "$WM" = none ] && { [ "$X" != 380 ] || [ "$Y" -le 256 ] || [ "$Y" -gt 300 ]; }; then
        fail "the window is not centred: its client area starts at $X,$Y"
    fi
    # The window carries the program's icon, pixel for pixel the PNGs it was packed from.
    local size
    for size in 16 32; do
        [ "$(icon_hex $size)" = "$(png_hex "$ICONS/glyphgrid-$size.png")" ] ||
            fail "the window's $size x $size icon differs from glyphgrid-$size.png"
    done

    check_entering
}

case_moves() {
    start_wine
    start_app
    check_moves
}

case_copy_shown() {
    start_wine
    check_copy_shown
    press_escape
    expect_clipboard "$LAST_COPY"
}

case_keys() {
    start_wine
    start_app
    check_keys
    press_escape
    expect_saved Escape 0 0
}

# What a screen reader meets over MSAA: the focus events a hook in another process sees from the
# start on, as keys move the outline, as the focus leaves and comes back and at a page switch,
# and the alerts that say what a copy put on the clipboard; the canvas's object as a client
# reads it (at 96 and at 192 dpi), its states while another window is active, its navigation and
# its default action.
case_screen_reader() {
    start_wine
    "$MSAA_PROBE" events 150 >"$WORK/events.txt" 2>&1 &
    PIDS+=($!)
    # A console program's lines end in CR LF.
    events() { { tr -d '\r' <"$WORK/events.txt"; } 2>/dev/null; }
    seen_line() { events | grep -qxF "$1"; }
    times_seen() { events | grep -cxF "$1"; }
    last_focus_is() { [ "$(events | grep '^focus ' | tail -n 1)" = "$1" ]; }
    probe() {
        "$MSAA_PROBE" "$@" >"$WORK/probe.txt" 2>&1 || fail "msaa_probe $*: $(cat "$WORK/probe.txt")"
    }
    poll 30 seen_line ready || fail "the event hook: $(events)"
    start_app
    focus_window
    # The reader lands on the outlined cell, not on the table the system names first.
    poll 10 last_focus_is "focus GlyphgridCanvas -4 1" ||
        fail "at start the focus is not on cell 00: $(events)"
    local row keys seen
    for row in "Right:focus GlyphgridCanvas -4 2" "Down:focus GlyphgridCanvas -4 18" \
        "End:name GlyphgridWindow 0 0"; do
        IFS=: read -r keys seen <<<"$row"
        x xdotool key "$keys"
        poll 10 seen_line "$seen" ||
            fail "after $keys no '$seen' among: $(events)"
    done
    expect_title '$1F/31'
    probe tree 31
    probe navigate 0
    # Back in the window, whether the probe's window closing or the X focus brings it back, the
    # reader hears of the outlined cell again.
    local back="focus GlyphgridCanvas -4 32" before
    before=$(times_seen "$back")
    probe away 31
    focus_window
    came_back() { [ "$(times_seen "$back")" -gt "$before" ]; }
    poll 10 came_back || fail "no focus on cell 1F when the window was active again: $(events)"
    probe tree 31
    # Each copy is heard: an MSAA alert named by what was copied (Wine has no UI Automation
    # notification to raise), for a click's copy and for one of the character shown.
    probe copy 65
    expect_clipboard 41
    poll 10 seen_line "alert GlyphgridCanvas -10 0 copied A, U+0041" ||
        fail "the click's copy was not heard: $(events)"
    x xdotool key shift+Return
    expect_clipboard e296bc
    poll 10 seen_line "alert GlyphgridCanvas -10 0 copied ▼" ||
        fail "the copy of the character shown was not heard: $(events)"

    # A page switch names the table anew and puts the focus on cell 00.
    open_menu "$(cell_x 0x41)" "$(cell_y 0x41)"
    choose_page Down
    expect_title '$00/0'
    poll 10 seen_line "name GlyphgridCanvas -4 0" || fail "the table's new name untold: $(events)"
    poll 10 last_focus_is "focus GlyphgridCanvas -4 1" ||
        fail "after the page switch the focus is not on cell 00: $(events)"

    # At 192 dpi each cell's rectangle is still its outline's.
    press_escape
    rm -f "$RUN_DIR/glgr.ini"
    set_dpi 192
    start_app
    focus_window
    probe tree 0
}

# Every page, pixel for pixel as the snapshot tool paints it, at 96 dpi and at 192 dpi.
case_pages() {
    start_wine
    local dpi
    for dpi in 96 192; do
        set_dpi "$dpi"
        local page
        for page in 0 1 2; do
            rm -f "$RUN_DIR/glgr.ini"
            printf '[general]\r\nencoding=%s\r\n' "$page" >"$RUN_DIR/glgr.ini"
            start_app
            expect_chart "$page" 0 0
            hover "$(cell_x 0x9C)" "$(cell_y 0x9C)"
            expect_title '$9C/156'
            expect_chart "$page" "$(cell_x 0x9C)" "$(cell_y 0x9C)"
            press_escape
        done
    done
}

# At 96, 120, 144 and 192 dpi the chart takes the nearest whole scale (125 % stays at 1, 150 %
# takes 2): a client area of exactly that many times 264 x 256, centred at that size, every
# chart pixel a crisp block, and the pointer mapped back on both sides of a cell's corner.
case_scales() {
    start_wine
    local dpi
    for dpi in 96 120 144 192; do
        set_dpi "$dpi"
        start_app
        # shellcheck disable=SC2034  # the eval sets all of them; only some are read
        local WIDTH HEIGHT X Y SCREEN WINDOW
        eval "$(x xdotool getwindowgeometry --shell "$WIN")"
        [ "$WIDTH x $HEIGHT" = "$((264 * SCALE)) x $((256 * SCALE))" ] ||
            fail "at $dpi dpi the client area is $WIDTH x $HEIGHT"
        # As in the title case: the left edge exact, the top below by half the caption.
        local below=$((Y - (768 - 256 * SCALE) / 2))
        if [ "$WM" = none ] &&
            { [ "$X" != $(((1024 - 264 * SCALE) / 2)) ] || [ "$below" -le 0 ] ||
                [ "$below" -gt $((44 * SCALE)) ]; }; then
            fail "at $dpi dpi the window is not centred: its client area starts at $X,$Y"
        fi
        expect_chart 1 0 0
        hover "$(cell_x 0x41)" "$(cell_y 0x41)"
        expect_title '$41/65'
        # The last screen pixel of chart pixel (47, 79), in cell 0x42, then the first one of
        # (48, 80), in cell 0x53.
        x xdotool mousemove --window "$WIN" $((48 * SCALE - 1)) $((80 * SCALE - 1))
        expect_title '$42/66'
        expect_chart 1 47 79
        x xdotool mousemove --window "$WIN" $((48 * SCALE)) $((80 * SCALE))
        expect_title '$53/83'
        expect_chart 1 48 80
        press_escape
    done
}

case_clipboard() {
    start_wine
    start_app
    check_copies
}

case_menu() {
    start_wine
    start_app
    hover "$(cell_x 0x41)" "$(cell_y 0x41)"
    expect_title '$41/65'

    # Items: KOI8R, CP866, Cp1251, separator, About. A choice outlines cell 0 wherever the
    # pointer is.
    open_menu "$(cell_x 0x41)" "$(cell_y 0x41)"
    choose_page Down Down Down
    expect_title '$00/0'
    expect_chart 2 0 0

    press_escape
    expect_saved Escape 2 0

    start_app
    expect_chart 2 0 0
}

case_about() {
    start_wine
    start_app
    open_about
    check_about_box -colorspace Gray -resize 400%

    # OK has the focus: Return closes the box.
    x xdotool windowfocus --sync "$ABOUT"
    x xdotool key Return
    expect_about_closed
}

# Escape and the close request (Alt+F4 here) save alike.
case_exit() {
    start_wine
    check_exits
}

# A save that fails (glgr.ini is a directory here) is shown in a box, since a Windows program
# has no console, and written to stderr; the status is 1 once the box has been closed. The box
# reads what stderr does, the system's own text for the cause ending the line, as the system
# holds the box's text; case_save_fails_russian shows it in Russian.
case_save_fails() {
    start_wine
    mkdir "$RUN_DIR/glgr.ini"
    start_app
    expect_chart 1 0 0
    close_request
    local box
    find_failure_box() {
        box=$(x xdotool search --onlyvisible --name '^Glyphgrid$' | head -n 1) && [ -n "$box" ]
    }
    poll 20 find_failure_box || fail "no box titled Glyphgrid"
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its box was closed"
    local shown cause
    x "$BOX_TEXT" Glyphgrid >"$WORK/box.txt" || fail "the box's text cannot be read"
    shown=$(tr -d '\r' <"$WORK/box.txt")
    # ERROR_ACCESS_DENIED, as the store gives it: one line, no final full stop.
    cause=$(x "$BOX_TEXT" --system-message 5 | tr -d '\r' | tr '\n' ' ' | sed 's/[ .]*$//')
    [ -n "$cause" ] || fail "no system text for ERROR_ACCESS_DENIED"
    x xdotool windowfocus --sync "$box" key Return
    wait_exit "the box's OK"
    [ "$APP_RC" = 1 ] || fail "exit status $APP_RC"
    # The full path, as Wine shows the Unix root: drive Z:.
    local prefix="glyphgrid: cannot save Z:${RUN_DIR//\//\\}\\glgr.ini: " line count=0
    while IFS= read -r line; do
        [[ $line != "$prefix"?* ]] || count=$((count + 1))
    done <"$WORK/app.err"
    [ "$count" = 1 ] ||
        fail "stderr does not name the full path and the cause once: $(cat "$WORK/app.err")"
    local said
    said=$(tr -d '\r' <"$WORK/app.err")
    [ "$shown" = "$said" ] || fail "the box reads '$shown', stderr '$said'"
    [[ $shown == *": $cause" ]] || fail "the box reads '$shown', not the system's '$cause'"
    [ -d "$RUN_DIR/glgr.ini" ] && [ -z "$(ls -A "$RUN_DIR/glgr.ini")" ] ||
        fail "glgr.ini changed"
}

# The same on a Russian system, whose texts are not in the ANSI code page of English ones: the
# box and stderr show the system's Cyrillic, not question marks or mojibake.
case_save_fails_russian() {
    russian_locale
    case_save_fails
    LC_ALL=C grep -q $'[\xd0\xd1][\x80-\xbf]' "$WORK/app.err" ||
        fail "no Cyrillic in the line: $(cat "$WORK/app.err")"
}

# A logoff or shutdown: wineboot --end-session sends what Windows sends, WM_QUERYENDSESSION and
# then WM_ENDSESSION, and no WM_CLOSE; once the program has answered, it ends the program, as
# Windows may. So the page chosen in the run must be in glgr.ini by then, also with the About
# box up. A save that fails then shows no box that would hold the logoff up, only the line on
# stderr, and the status is 1. Table: what is up when the session ends; what glgr.ini is.
case_session_end() {
    start_wine
    local row up file wineboot
    failure_box() { x xdotool search --onlyvisible --name '^Glyphgrid$' >/dev/null 2>&1; }
    for row in chart:file about:file chart:directory; do
        IFS=: read -r up file <<<"$row"
        rm -rf "$RUN_DIR/glgr.ini"
        if [ "$file" = file ]; then
            printf '[general]\r\nencoding=0\r\n' >"$RUN_DIR/glgr.ini"
        else
            mkdir "$RUN_DIR/glgr.ini"
        fi
        start_on_page_2 "$up"
        x "$(wine_bin wine)" wineboot --end-session >/dev/null 2>&1 &
        wineboot=$!
        PIDS+=("$wineboot")
        done_or_boxed() { failure_box || ! kill -0 "$wineboot" 2>/dev/null; }
        poll 20 done_or_boxed || fail "$row: wineboot --end-session did not return"
        ! failure_box || fail "$row: a box holds the session's end up"
        wait "$wineboot" || fail "$row: wineboot --end-session failed"
        wait_exit "the session's end with $row"
        if [ "$file" = file ]; then
            [ "$(file_hex "$RUN_DIR/glgr.ini")" = "$(settings_hex 2 1)" ] ||
                fail "$row: glgr.ini holds $(file_hex "$RUN_DIR/glgr.ini")"
        else
            [ "$APP_RC" = 1 ] || fail "$row: exit status $APP_RC"
            grep -q '^glyphgrid: cannot save ' "$WORK/app.err" || fail "$row: no line on stderr"
        fi
    done
}

# Without a display Wine can open no window, nor the box that would say so: the cause still
# reaches stderr on one line, in words a user understands rather than the system's error 0 or
# 1114, the status is 1 and the settings file stays untouched.
case_no_display() {
    wine_prefix_up "$GLYPHGRID_WINE_TEMPLATE" || fail "no prefix or no wineserver"
    local rc=0
    (cd "$RUN_DIR" && exec env -u DISPLAY timeout 60 "$GLYPHGRID") 2>"$WORK/app.err" || rc=$?
    [ "$rc" = 1 ] || fail "exit status $rc"
    [ "$(tr -d '\r' <"$WORK/app.err")" = \
        "glyphgrid: cannot open the window: no display could be reached" ] ||
        fail "stderr does not name the cause"
    [ ! -e "$RUN_DIR/glgr.ini" ] || fail "glgr.ini was written"
}

case_command_line() {
    wine_prefix_up "$GLYPHGRID_WINE_TEMPLATE" || fail "no prefix or no wineserver"
    check_command_line "README.txt, beside glyphgrid.exe"
}

"case_$1"
