#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzzer for a bounded time. Warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
glyphgrid_require "${GLYPHGRID_BUILD_PACKAGES[@]}" "${GLYPHGRID_FUZZ_PACKAGES[@]}" \
    "${GLYPHGRID_X_PACKAGES[@]}"

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

echo "== normal build"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLYPHGRID_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

echo "== sanitizer build"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DGLYPHGRID_WERROR=ON -DGLYPHGRID_SANITIZE=ON \
    -DGLYPHGRID_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

if [ -f tests/fuzz/run.sh ]; then
    echo "== fuzzing"
    bash tests/fuzz/run.sh build/fuzz
fi
echo "== all tests passed"
