#!/usr/bin/env bash
# save_at_exit.sh [RUNS] [BUILD_DIR]: the cost of saving glgr.ini at exit, as a user meets it:
# the time from the close request (a WM_DELETE_WINDOW message, as a close box sends) to the
# end of the glyphgrid process, RUNS times (default 20) under an Xvfb of its own. Each run
# starts in a fresh working directory beside BUILD_DIR (default build/test), on the disk that
# the build uses, so the save's fsync reaches a real file system rather than a tmpfs.
#
# Two figures per run: from just before glyphgrid-send-close starts ("request") and from its
# return, when the server has delivered the message ("delivered"). Times come from bash's
# EPOCHREALTIME, so no clock process is forked on the way.
set -euo pipefail
runs=${1:-20}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/tests/support/xvfb.sh"
build=$(realpath -m "${2:-$root/build/test}")
program=$build/app/glyphgrid
send_close=$build/tests/e2e/glyphgrid-send-close
for f in "$program" "$send_close"; do
    [ -x "$f" ] || {
        echo "save_at_exit.sh: $f is missing; build the tree first" >&2
        exit 1
    }
done

work=$(mktemp -d "$build/save-at-exit.XXXXXX")
XVFB_PID=
app=
cleanup() {
    stop_process "$app"
    stop_process "$XVFB_PID"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_xvfb "$work" || exit 1
mkdir -m 700 "$work/xdg"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/xdg

: >"$work/results"
for run in $(seq "$runs"); do
    dir=$work/run.$run
    mkdir "$dir"
    printf '\xEF\xBB\xBF\r\n[general]\r\nencoding = 2\r\nhexnum = 0\r\n' >"$dir/glgr.ini"
    (cd "$dir" && exec "$program") 2>"$work/program.log" &
    app=$!
    win=
    for _ in $(seq 400); do
        win=$(xdotool search --onlyvisible --name '^\$00/0$' 2>/dev/null | head -n 1) || true
        [ -n "$win" ] && break
        kill -0 "$app" 2>/dev/null || break
        sleep 0.025
    done
    [ -n "$win" ] || {
        rc=0
        kill -0 "$app" 2>/dev/null || wait "$app" || rc=$?
        echo "save_at_exit.sh: run $run: no window (exit status $rc)" >&2
        cat "$work/program.log" >&2
        exit 1
    }
    sleep 0.2  # let the start-up paint settle, so only the exit is timed
    t0=${EPOCHREALTIME/./}
    "$send_close" "$win"
    t1=${EPOCHREALTIME/./}
    rc=0
    wait "$app" || rc=$?
    t2=${EPOCHREALTIME/./}
    app=
    [ "$rc" = 0 ] || {
        echo "save_at_exit.sh: run $run: exit status $rc" >&2
        cat "$work/program.log" >&2
        exit 1
    }
    printf '%s %s\n' $((t2 - t0)) $((t2 - t1)) >>"$work/results"
    printf 'run %d: request %.1f ms, delivered %.1f ms\n' "$run" \
        "$(awk "BEGIN{print $((t2 - t0))/1000}")" "$(awk "BEGIN{print $((t2 - t1))/1000}")"
done

stats() {
    cut -d ' ' -f "$1" "$work/results" | sort -g | awk '
        { v[NR] = $1 }
        END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.1f %.1f %.1f\n", m / 1000, v[1] / 1000, v[NR] / 1000
        }'
}
printf '%d runs            median     min     max\n' "$runs"
read -r median low high <<<"$(stats 1)"
printf 'from request   %7.1f %7.1f %7.1f ms\n' "$median" "$low" "$high"
read -r median low high <<<"$(stats 2)"
printf 'from delivery  %7.1f %7.1f %7.1f ms\n' "$median" "$low" "$high"
