#!/usr/bin/env bash
# measure.sh [--wine EXE] [RUNS] [BUILD_DIR]: start-up time and memory of the Release glyphgrid
# under an Xvfb of its own, RUNS times (default 10), each run in a fresh working directory so that
# no settings file left by an earlier run changes what the program shows.
#
# With --wine, the program measured is the Windows one, EXE (from scripts/build-windows.sh),
# under Wine in a fresh prefix whose wineserver is already running and which has started the
# program once before the first run counted, so Wine's own start-up is not in the figures.
#
# Each run is one startup_probe: it holds a single X connection from before exec, so the times
# are those of the server's MapNotify and of the PropertyNotify that sets the title "$00/0"
# (which the first paint does) as they reach the probe, not of a polling loop. Memory is
# Private_Dirty from /proc/PID/smaps_rollup half a second after the first frame.
#
# BUILD_DIR (default build/startup-release) is configured as a Release tree if it is not one
# yet; glyphgrid and startup_probe are brought up to date in it before measuring.
set -euo pipefail
wine_exe=
if [ "${1:-}" = --wine ]; then
    wine_exe=$(realpath "$2")
    shift 2
fi
runs=${1:-10}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath -m "${2:-$root/build/startup-release}")

if [ ! -f "$build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset release -B "$build" -DGLYPHGRID_BENCH=ON >/dev/null)
fi
# Anything but Release would measure a different program from the one that ships.
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
    echo "measure.sh: $build is not a Release tree" >&2
    exit 1
fi
cmake --build "$build" --target glyphgrid startup_probe >/dev/null
program=("$build/app/glyphgrid")
probe=$build/bench/startup/startup_probe

work=$(mktemp -d)
xvfb=
cleanup() {
    if [ -n "$wine_exe" ]; then
        stop_wineserver "$WINEPREFIX"
    fi
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A FIFO rather than a file: the read returns as soon as Xvfb is ready, or at EOF if it failed.
mkfifo "$work/display"
# -noreset: Wine's helpers come and go, and a reset would drop the ones that stay.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb=$!
if ! read -r -t 10 display <"$work/display" || [ -z "$display" ]; then
    echo "measure.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work

if [ -n "$wine_exe" ]; then
    . "$root/tests/wine/prefix.sh"
    export WINEPREFIX=$work/prefix
    make_template "$WINEPREFIX"
    start_wineserver "$WINEPREFIX"
    program=("$(wine_bin wine)" "$wine_exe")
    (cd "$(mktemp -d "$work/run.XXXXXX")" && "$probe" "${program[@]}" >/dev/null 2>&1) || {
        echo "measure.sh: the warm-up run under Wine failed" >&2
        exit 1
    }
fi

results=$work/results
: >"$results"
for run in $(seq "$runs"); do
    dir=$(mktemp -d "$work/run.XXXXXX")
    out=$(cd "$dir" && "$probe" "${program[@]}" 2>"$work/program.log") || {
        echo "measure.sh: run $run failed:" >&2
        cat "$work/program.log" >&2
        exit 1
    }
    rm -rf "$dir"
    mapped=$(awk '$1 == "mapped_ms" {print $2}' <<<"$out")
    frame=$(awk '$1 == "first_frame_ms" {print $2}' <<<"$out")
    dirty=$(awk '$1 == "private_dirty_kb" {print $2}' <<<"$out")
    printf 'run %d: mapped %.1f ms, first frame %.1f ms, %d kB private dirty\n' "$run" \
        "$mapped" "$frame" "$dirty"
    echo "$mapped $frame $dirty" >>"$results"
done

# Column COLUMN of the results: "median min", the median of an even count being the mean of the
# middle two.
stats() {
    cut -d ' ' -f "$1" "$results" | sort -g | awk '
        { v[NR] = $1 }
        END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            print m, v[1]
        }'
}
read -r mapped_median mapped_min <<<"$(stats 1)"
read -r frame_median frame_min <<<"$(stats 2)"
read -r dirty_median dirty_min <<<"$(stats 3)"
printf '%d runs          median      min\n' "$runs"
printf 'mapped        %7.1f  %7.1f ms\n' "$mapped_median" "$mapped_min"
printf 'first frame   %7.1f  %7.1f ms\n' "$frame_median" "$frame_min"
printf 'private dirty %7.0f  %7.0f kB\n' "$dirty_median" "$dirty_min"
