#!/usr/bin/env bash
# Builds the preference-file fuzzer in its own clang tree (the fuzz preset, build/fuzz) and runs
# it for a bounded time from a scratch copy of the committed seeds. Exits non-zero on any crash,
# sanitizer report or property failure; the failing input is kept in build/fuzz/artifacts.
set -euo pipefail
seconds=${FUZZ_SECONDS:-30}
cd "$(dirname "$0")/../.."
. scripts/deps.sh
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(glyphgrid_jobs)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r tests/fuzz/corpus/prefs "$scratch/corpus"
mkdir -p "$build/artifacts"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
    "$build/tests/fuzz/prefs_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$scratch/corpus"
echo "fuzzing: no failure in ${seconds} s"
