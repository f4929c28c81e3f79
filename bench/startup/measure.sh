#!/usr/bin/env bash
# measure.sh [--wine EXE] [RUNS] [BUILD_DIR]: start-up time, memory and pointer-move costs of the
# Release glyphgrid under an Xvfb of its own, RUNS times (default 5), each run in a fresh working
# directory so that no settings file left by an earlier run changes what the program shows.
# Beside it, in each run, the floors it is compared with: xfd and a bare Qt 6 window of the
# chart's size (bare_qt_window) for the time to a mapped window, bare_qt_window for private dirty
# memory, and a bare xcb window doing glyphgrid's job (bare_window) for the first frame and for
# moves across cells.
#
# With --wine, the program measured is the Windows one, EXE (from scripts/build-windows.sh),
# under Wine in a fresh prefix whose wineserver is already running and which has started the
# program once before the first run counted, so Wine's own start-up is not in the figures; its
# pointer moves are measured only if MOVES is set.
#
# Each figure comes from one startup_probe: it holds a single X connection from before exec, so
# the times are those of the server's MapNotify and of the PropertyNotify that sets the title
# "$00/0" (which the first paint does) as they reach the probe, not of a polling loop. Memory is
# Private_Dirty from /proc/PID/smaps_rollup half a second after the first frame. Then MOVES
# (default 300) XTest moves across two cells and as many inside one, 2 ms apart: the time until
# the title changes and until DAMAGE reports new pixels, and the CPU time of the program and of
# the X server per move.
#
# BUILD_DIR (default build/startup-release) is configured as a Release tree if it is not one
# yet; glyphgrid, startup_probe and bare_window are brought up to date in it before measuring.
# GLYPHGRID, if set, names another build of the program to measure with this probe, such as an
# older one. BEFORE, if set, names one more build (with --wine, another EXE), measured in each
# run beside the program, so that a change is seen before and after under the same load; its
# figures come as "before".
set -euo pipefail
wine_exe=
if [ "${1:-}" = --wine ]; then
    wine_exe=$(realpath "$2")
    shift 2
fi
runs=${1:-5}
moves=${MOVES:-$([ -n "$wine_exe" ] && echo 0 || echo 300)}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/tests/support/xvfb.sh"
build=$(realpath -m "${2:-$root/build/startup-release}")

if [ ! -f "$build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset release -B "$build" -DGLYPHGRID_BENCH=ON >/dev/null)
fi
# Anything but Release would measure a different program from the one that ships.
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
    echo "measure.sh: $build is not a Release tree" >&2
    exit 1
fi
cmake --build "$build" --target glyphgrid startup_probe bare_window bare_qt_window >/dev/null
# Pages of a program just written by the build count as its private dirty memory until they
# reach the disk.
sync
program=("${GLYPHGRID:-$build/app/glyphgrid}")
probe=$build/bench/startup/startup_probe
bare=$build/bench/startup/bare_window
bare_qt=$build/bench/startup/bare_qt_window
before=()
if [ -n "${BEFORE:-}" ]; then
    before=("$(realpath "$BEFORE")")
fi

work=$(mktemp -d)
XVFB_PID=
cleanup() {
    if [ -n "$wine_exe" ]; then
        stop_wineserver "$WINEPREFIX"
    fi
    stop_process "$XVFB_PID"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_xvfb "$work" || exit 1
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work

if [ -n "$wine_exe" ]; then
    . "$root/tests/support/wine.sh"
    # The wineserver's socket directory goes with the run's folder too.
    export WINEPREFIX=$work/prefix TMPDIR=$work
    make_template "$WINEPREFIX"
    start_wineserver "$WINEPREFIX"
    program=("$(wine_bin wine)" "$wine_exe")
    if [ ${#before[@]} -gt 0 ]; then
        before=("$(wine_bin wine)" "${before[0]}")
    fi
    (cd "$(mktemp -d "$work/run.XXXXXX")" && "$probe" "${program[@]}" >/dev/null 2>&1) || {
        echo "measure.sh: the warm-up run under Wine failed" >&2
        exit 1
    }
fi
moving=()
if [ "$moves" -gt 0 ]; then
    moving=(--server "$XVFB_PID" --moves "$moves")
fi

# run_probe NAME ARG...: one startup_probe run, its "name value" lines prefixed with NAME.
run_probe() {
    local name=$1 dir out
    shift
    dir=$(mktemp -d "$work/run.XXXXXX")
    out=$(cd "$dir" && "$probe" "$@" 2>"$work/program.log") || {
        echo "measure.sh: $name failed:" >&2
        cat "$work/program.log" >&2
        exit 1
    }
    rm -rf "$dir"
    awk -v name="$name" '{print name "." $1, $2}' <<<"$out"
}

results=$work/results
: >"$results"
for run in $(seq "$runs"); do
    {
        # The two take turns at going first, which under Wine costs the one that does.
        if [ ${#before[@]} -gt 0 ] && [ $((run % 2)) -eq 0 ]; then
            run_probe before "${moving[@]}" "${before[@]}"
        fi
        run_probe glyphgrid "${moving[@]}" "${program[@]}"
        if [ ${#before[@]} -gt 0 ] && [ $((run % 2)) -eq 1 ]; then
            run_probe before "${moving[@]}" "${before[@]}"
        fi
        run_probe bare "${moving[@]}" "$bare"
        run_probe bare_qt "$bare_qt"
        run_probe xfd --no-title xfd -fn fixed
    } >"$work/run"
    awk -v run="$run" '{print run, $1, $2}' "$work/run" >>"$results"
    for name in glyphgrid ${BEFORE:+before}; do
        awk -v run="$run" -v moves="$moves" -v p="$name" '
            { v[$1] = $2 }
            END {
                printf "run %d %s: mapped %.1f ms (xfd %.1f, bare Qt %.1f), first frame %.1f ms (bare %.1f), %d kB private dirty (bare Qt %d)\n",
                    run, p, v[p ".mapped_ms"], v["xfd.mapped_ms"], v["bare_qt.mapped_ms"],
                    v[p ".first_frame_ms"], v["bare.first_frame_ms"], v[p ".private_dirty_kb"],
                    v["bare_qt.private_dirty_kb"]
                if (moves > 0) printf "       across cells: pixels %.0f us (bare %.0f), title %.0f us (bare %.0f), CPU %.0f us (bare %.0f); inside a cell: CPU %.0f us, %d title and %d pixel reports\n",
                    v[p ".across_pixels_us"], v["bare.across_pixels_us"],
                    v[p ".across_title_us"], v["bare.across_title_us"],
                    v[p ".across_cpu_us"], v["bare.across_cpu_us"],
                    v[p ".inside_cpu_us"], v[p ".inside_title_reports"],
                    v[p ".inside_pixel_reports"]
            }' "$work/run"
    done
done

# median NAME [FILE]: the median over the runs of one figure of FILE (default: the results),
# the mean of the middle two for an even count.
median() {
    awk -v name="$1" '$2 == name {print $3}' "${2:-$results}" | sort -g | awk '
        { v[NR] = $1 }
        END {
            if (NR == 0) { print "nan"; exit }
            print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        }'
}
# row LABEL A B UNIT: the medians of figures A and B, and the median of A / B taken in each run.
row() {
    local a b ratio
    a=$(median "$2")
    b=$(median "$3")
    awk -v a="$2" -v b="$3" '
        $2 == a { x[$1] = $3 }
        $2 == b { y[$1] = $3 }
        END { for (run in x) if (y[run] > 0) print run, "ratio", x[run] / y[run] }' \
        "$results" >"$work/ratios"
    ratio=$(median ratio "$work/ratios")
    awk -v l="$1" -v a="$a" -v b="$b" -v u="$4" -v r="$ratio" \
        'BEGIN { printf "%-42s %9.1f %9.1f %-3s %6.2f\n", l, a, b, u, r }'
}
# summary NAME: the medians of one program's figures beside their floors.
summary() {
    local p=$1
    printf '%d runs, medians of %-20s %9s %9s     ratio in a run\n' "$runs" "$p" "$p" floor
    row "mapped (floor: xfd)" "$p.mapped_ms" xfd.mapped_ms ms
    row "mapped (floor: bare Qt)" "$p.mapped_ms" bare_qt.mapped_ms ms
    row "first frame (floor: bare)" "$p.first_frame_ms" bare.first_frame_ms ms
    row "private dirty (floor: bare Qt)" "$p.private_dirty_kb" bare_qt.private_dirty_kb kB
    [ "$moves" -gt 0 ] || return 0
    row "move across cells: new pixels" "$p.across_pixels_us" bare.across_pixels_us us
    row "move across cells: title" "$p.across_title_us" bare.across_title_us us
    row "move across cells: CPU" "$p.across_cpu_us" bare.across_cpu_us us
    row "move inside a cell: CPU (floor: across)" "$p.inside_cpu_us" "$p.across_cpu_us" us
    printf '%-42s %9.1f us program, %.1f us X server\n' "move inside a cell: CPU" \
        "$(median "$p.inside_program_cpu_us")" "$(median "$p.inside_server_cpu_us")"
    printf '%-42s %9.1f us program, %.1f us X server\n' "move across cells: CPU" \
        "$(median "$p.across_program_cpu_us")" "$(median "$p.across_server_cpu_us")"
}
summary glyphgrid
if [ ${#before[@]} -gt 0 ]; then
    summary before
fi
