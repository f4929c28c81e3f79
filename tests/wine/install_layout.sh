#!/usr/bin/env bash
# install_layout.sh CMAKE BUILD_DIR OBJDUMP: installs the Windows build into an empty folder; it
# must hold the program, stripped, and the licences, and nothing else.
set -euo pipefail
cmake=$1 build=$2 objdump=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" --strip >/dev/null

expected="glyphgrid.exe
licenses/glyph-data.md
licenses/mingw-w64-runtime.txt"
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$actual" != "$expected" ]; then
    echo "installed files differ:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
if "$objdump" -h "$prefix/glyphgrid.exe" | grep -q '\.debug_'; then
    echo "glyphgrid.exe still carries debug information" >&2
    exit 1
fi
