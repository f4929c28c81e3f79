#!/usr/bin/env bash
# Cross-builds glyphgrid.exe for 64-bit Windows and lays it out with its licences in
# build/windows/dist, a folder ready to zip. Needs no Windows and no Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
glyphgrid_require "${GLYPHGRID_WINDOWS_PACKAGES[@]}"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(glyphgrid_jobs)"
rm -rf build/windows/dist
cmake --install build/windows --prefix build/windows/dist --strip >/dev/null
echo "$PWD/build/windows/dist/glyphgrid.exe"
