#!/usr/bin/env bash
# measure.sh PROGRAM [RUNS]: start-up time and memory of the program under its own Xvfb.
# Start-up: from just before exec to the moment the top-level window is viewable with the
# title "$00/0", which the first paint sets; polled with xdotool in a tight loop, so the
# figure includes up to one poll of lag (each poll is a new X client: about 50 ms of wall time
# under Xvfb on the machine this was written on), an upper bound rather than an exact figure. Memory: Private_Dirty from
# /proc/PID/smaps_rollup half a second after the window appeared. Prints each run, then the
# median of each.
set -euo pipefail
program=$(realpath "$1")
runs=${2:-10}
work=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n 1 "$work/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work
cd "$work"
times=() dirty=()
for run in $(seq "$runs"); do
    start=$(date +%s%N)
    "$program" 2>/dev/null &
    pid=$!
    until xdotool search --onlyvisible --name '^\$00/0$' >/dev/null 2>&1; do :; done
    end=$(date +%s%N)
    sleep 0.5
    kb=$(awk '/^Private_Dirty:/ {print $2}' "/proc/$pid/smaps_rollup")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    ms=$(((end - start) / 100000))
    times+=("$ms") dirty+=("$kb")
    printf 'run %d: %d.%d ms to the first frame, %d kB private dirty\n' "$run" \
        $((ms / 10)) $((ms % 10)) "$kb"
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(((${#@} + 1) / 2))p"; }
m=$(median "${times[@]}")
printf 'median: %d.%d ms to the first frame, %d kB private dirty\n' $((m / 10)) $((m % 10)) \
    "$(median "${dirty[@]}")"
