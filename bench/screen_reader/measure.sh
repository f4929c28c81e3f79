#!/usr/bin/env bash
# measure.sh [PROGRAM...]: the CPU time each program spends per key move while Orca reads it.
# Each program (default: the Release glyphgrid of build/release, which is brought up to date)
# runs in turn under one Xvfb, session bus, accessibility bus, speech server and Orca, all of
# this run (tests/e2e/lib.sh starts them as the screen-reader cases do). Once Orca has finished
# with the start-up, MOVES key moves (default 100; Down, Right, Up, Left over and over, so half
# of them change the row) go to the chart 300 ms apart, a screen reader user's brisk pace; then
# the program's utime + stime from /proc/PID/stat, less what it had before the first move,
# divided by the moves. Name an older build beside the new one to get before and after in one
# run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
moves=${MOVES:-100}
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)
    programs=("$root/build/release/app/glyphgrid")
fi
export GLYPHGRID=${programs[0]} SNAPSHOT=unused
. "$root/tests/e2e/lib.sh"

# cpu_ticks PID: the process's utime + stime so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

start_x
start_atspi
start_speech
start_orca quiet
ticks_per_second=$(getconf CLK_TCK)
keys=(Down Right Up Left)
for program in "${programs[@]}"; do
    GLYPHGRID=$program
    start_app
    focus_window
    poll 10 speech_settled 1 || true
    before=$(cpu_ticks "$APP_PID")
    for ((i = 0; i < moves; i++)); do
        x xdotool key "${keys[i % 4]}"
        sleep 0.3
    done
    sleep 2  # what Orca still asks about the last move
    after=$(cpu_ticks "$APP_PID")
    awk -v t=$((after - before)) -v hz="$ticks_per_second" -v n="$moves" -v p="$program" \
        'BEGIN { printf "%s: %.1f ms of CPU per move with Orca (%d moves)\n", p, 1000 * t / hz / n, n }'
    hook_end_program
    APP_PID=
    : >"$WORK/spoken.txt"
done
