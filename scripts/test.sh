#!/usr/bin/env bash
# Checks the sources' style, then builds everything and runs every test: once in the test build
# (which also builds and checks the Debian package), once under AddressSanitizer and
# UndefinedBehaviorSanitizer, the display's loss under ThreadSanitizer, once cross-built for
# Windows with its tests under Wine, then the fuzzer for a bounded time. Warnings are errors.
# The configurations are in CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
glyphgrid_require "${GLYPHGRID_BUILD_PACKAGES[@]}" "${GLYPHGRID_RUN_PACKAGES[@]}" \
    "${GLYPHGRID_TEST_PACKAGES[@]}" "${GLYPHGRID_FUZZ_PACKAGES[@]}" "${GLYPHGRID_X_PACKAGES[@]}" \
    "${GLYPHGRID_WAYLAND_PACKAGES[@]}" "${GLYPHGRID_DEB_PACKAGES[@]}" \
    "${GLYPHGRID_WINDOWS_PACKAGES[@]}" "${GLYPHGRID_WINE_PACKAGES[@]}" \
    "${GLYPHGRID_STYLE_PACKAGES[@]}"
jobs=$(glyphgrid_jobs)

# Every temporary file of the run, the tools' own included, goes into one folder of the run,
# removed at its end, as does Qt's runtime folder when no session gives one: nothing is left in
# /tmp, and no name there is one that another user could have taken first. Readable by all, so
# that the tests' children that drop their privileges still reach their files.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-test.XXXXXX")
trap 'rm -rf "$run_tmp"' EXIT
chmod 755 "$run_tmp"
export TMPDIR=$run_tmp
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$run_tmp/runtime"
    export XDG_RUNTIME_DIR=$run_tmp/runtime
fi

# A test without one of these labels would be left out of every selection a packager makes.
check_labels() {
    local unlabelled
    unlabelled=$(ctest --preset "$1" -N -LE '^(unit|x11|wayland|wine|ocr|package)$' |
        grep -E '^ *Test +#' || true)
    [ -z "$unlabelled" ] || { echo "tests without a label:" >&2; echo "$unlabelled" >&2; exit 1; }
}

# Seconds, before the builds' minutes: a file out of style fails the run at once.
echo "== style"
scripts/check-style.sh

echo "== test build"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
check_labels test
ctest --preset test -j "$jobs"

echo "== sanitizer build"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

# Only what two threads share: Qt's own libraries are not built for it, so the rest would tell
# nothing, and this stays within a minute or two.
echo "== ThreadSanitizer build, the display's loss"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

echo "== Windows build, its tests under Wine"
cmake --preset windows-test >/dev/null
cmake --build --preset windows-test -j "$jobs"
check_labels windows-test
ctest --preset windows-test -j "$jobs"

echo "== fuzzing"
bash tests/fuzz/run.sh
echo "== all tests passed"
