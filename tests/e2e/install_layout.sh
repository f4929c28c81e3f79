#!/usr/bin/env bash
# install_layout.sh CMAKE BUILD_DIR DESKTOP_DIR: installs the build into an empty prefix; it
# must hold the program, its desktop entry and its icons, and nothing else.
set -euo pipefail
cmake=$1 build=$2 desktop=$3
prefix=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

expected="bin/glyphgrid
share/applications/glyphgrid.desktop
share/icons/hicolor/16x16/apps/glyphgrid.png
share/icons/hicolor/32x32/apps/glyphgrid.png
share/icons/hicolor/48x48/apps/glyphgrid.png"
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$actual" != "$expected" ]; then
    echo "installed files differ:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
[ -x "$prefix/bin/glyphgrid" ] || { echo "bin/glyphgrid is not executable" >&2; exit 1; }
cmp "$desktop/glyphgrid.desktop" "$prefix/share/applications/glyphgrid.desktop"
for size in 16 32 48; do
    cmp "$desktop/icons/glyphgrid-$size.png" \
        "$prefix/share/icons/hicolor/${size}x$size/apps/glyphgrid.png"
done
