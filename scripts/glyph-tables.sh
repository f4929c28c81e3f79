#!/usr/bin/env bash
# glyph-tables.sh [--check]: makes the generated glyph sources, glyphs/glyph_data.cpp and
# glyphs/cell_character_data.cpp, anew with tools/make_glyph_tables.py from the console fonts of
# Debian's console-setup-linux (1.221 in Debian 12), fetched with apt-get download and unpacked
# into a folder of the run, so nothing is installed. Without --check it writes them into glyphs/;
# with it, it only compares, and exits 1 if either differs from the tree's.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
glyphgrid_require "${GLYPHGRID_GLYPH_PACKAGES[@]}"
check=0
case ${1:-} in
--check) check=1 ;;
"") ;;
*) echo "usage: scripts/glyph-tables.sh [--check]" >&2; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-glyphs.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt-get download fetches as the user _apt
(cd "$work" && apt-get download -q console-setup-linux >/dev/null) || {
    echo "glyph-tables.sh: apt-get download console-setup-linux failed" \
        "(as root, apt-get update may help)" >&2
    exit 1
}
dpkg-deb -x "$work"/console-setup-linux_*.deb "$work/root"
echo "glyph-tables.sh: fonts of $(basename "$work"/console-setup-linux_*.deb)"
python3 tools/make_glyph_tables.py --fonts "$work/root/usr/share/consolefonts" \
    -o "$work/glyph_data.cpp" --characters "$work/cell_character_data.cpp"

status=0
for f in glyph_data.cpp cell_character_data.cpp; do
    if cmp -s "$work/$f" "glyphs/$f"; then
        echo "glyphs/$f: unchanged"
    elif [ $check = 1 ]; then
        echo "glyphs/$f: differs from what the fonts give" >&2
        status=1
    else
        cp "$work/$f" "glyphs/$f"
        echo "glyphs/$f: written anew"
    fi
done
exit $status
