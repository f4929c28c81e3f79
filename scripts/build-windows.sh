#!/usr/bin/env bash
# Cross-builds glyphgrid.exe for 64-bit Windows and packs the download, a zip of one folder
# holding the program, its licences and a read-me: build/windows/glyphgrid-VERSION-windows-x64.zip.
# Needs no Windows and no Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
glyphgrid_require "${GLYPHGRID_WINDOWS_PACKAGES[@]}"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(glyphgrid_jobs)"
rm -f build/windows/glyphgrid-*-windows-x64.zip
cpack --config build/windows/CPackConfig.cmake -B build/windows >/dev/null
ls "$PWD"/build/windows/glyphgrid-*-windows-x64.zip
