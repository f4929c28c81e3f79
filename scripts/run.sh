#!/usr/bin/env bash
# Builds the program and starts it in the current directory, where it keeps glgr.ini.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/deps.sh"
glyphgrid_require "${GLYPHGRID_BUILD_PACKAGES[@]}"
cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release -DGLYPHGRID_TESTS=OFF \
    -DGLYPHGRID_BENCH=OFF >/dev/null
cmake --build "$here/build/release" -j "$(nproc)" --target glyphgrid
exec "$here/build/release/app/glyphgrid"
