# shellcheck shell=bash
# Sourced by the tests and the benchmarks that need an X server: the one way they start Xvfb,
# and the bounded waits they use.

# poll SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; false after SECONDS.
poll() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# process_gone PID: PID is no running child of this shell any more.
process_gone() { ! kill -0 "$1" 2>/dev/null; }

# stop_process PID: ends a child of this shell with SIGTERM, or SIGKILL if it is still there 5 s
# later, and reaps it; nothing for an empty PID.
stop_process() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    poll 5 process_gone "$1" || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# start_xvfb DIR [ARG...]: starts Xvfb with a 1024x768x24 screen, no TCP port and no reset when
# its last client leaves (the program started next, and Wine's helpers, would find it gone for a
# moment), plus ARGs, logging to DIR/xvfb.log. Sets XVFB_PID and exports DISPLAY once the server
# takes clients. Returns 1, with the log on stderr and the server stopped, if it has not within
# 20 s. Call it in this shell, not in $(...), so the server stays a child that the caller reaps
# (stop_process "$XVFB_PID").
start_xvfb() {
    local dir=$1
    shift
    rm -f "$dir/display"
    # Xvfb takes a free display number itself, so servers started together need no lock, and
    # writes it as one line to fd 3 once it listens.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset "$@" 3>"$dir/display" \
        >"$dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    if ! poll 20 xvfb_announced "$dir" "$XVFB_PID" || ! xvfb_display "$dir" >/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        stop_process "$XVFB_PID"
        XVFB_PID=
        return 1
    fi
    DISPLAY=:$(xvfb_display "$dir")
    export DISPLAY
}

# xvfb_display DIR: the display number the server wrote to DIR/display, once its line is whole.
xvfb_display() {
    local line
    read -r line 2>/dev/null <"$1/display" && [ -n "$line" ] && echo "$line"
}
# xvfb_announced DIR PID: the server has written its number, or has ended without doing so.
xvfb_announced() { xvfb_display "$1" >/dev/null || process_gone "$2"; }
