#!/usr/bin/env bash
# Builds the program and starts it in the current directory, where it keeps glgr.ini.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/deps.sh"
glyphgrid_require "${GLYPHGRID_BUILD_PACKAGES[@]}" "${GLYPHGRID_RUN_PACKAGES[@]}"
(cd "$here" && cmake --preset release >/dev/null &&
    cmake --build --preset release -j "$(glyphgrid_jobs)")
exec "$here/build/release/app/glyphgrid"
