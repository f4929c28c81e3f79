#!/usr/bin/env bash
# install_layout.sh CMAKE BUILD_DIR DESKTOP_DIR APP_ID SIZE...: installs the build into an empty
# prefix; it must hold the program, its clipboard keeper, desktop entry, icons, metainfo and
# manual page, and nothing else; appstreamcli then checks the installed tree as a software
# centre reads it, and scripts/uninstall.sh removes it all again, its folders too, and no more.
set -euo pipefail
cmake=$1 build=$2 desktop=$3 id=$4
shift 4
sizes=$*
work=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir "$prefix"
touch "$work/kept"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

expected=$({
    echo bin/glyphgrid
    echo libexec/glyphgrid/glyphgrid-clipboard
    echo "share/applications/$id.desktop"
    for size in $sizes; do echo "share/icons/hicolor/${size}x$size/apps/$id.png"; done
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    echo share/man/man1/glyphgrid.1
    echo "share/metainfo/$id.metainfo.xml"
} | sort)
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [ "$actual" != "$expected" ]; then
    echo "installed files differ:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
[ -x "$prefix/bin/glyphgrid" ] || { echo "bin/glyphgrid is not executable" >&2; exit 1; }
cmp "$desktop/$id.desktop" "$prefix/share/applications/$id.desktop"
for size in $sizes; do
    cmp "$desktop/icons/glyphgrid-$size.png" \
        "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
done
cmp "$desktop/icons/glyphgrid.svg" "$prefix/share/icons/hicolor/scalable/apps/$id.svg"

rc=0
report=$(appstreamcli validate-tree --no-net --no-color "$prefix" 2>&1) || rc=$?
if [ "$rc" != 0 ] || grep -qE '^[EW]: ' <<<"$report"; then
    echo "appstreamcli validate-tree: $report" >&2
    exit 1
fi

bash "$desktop/../scripts/uninstall.sh" "$build"
[ ! -e "$prefix" ] || { echo "uninstall.sh left: $(cd "$prefix" && find . | sort)" >&2; exit 1; }
[ -e "$work/kept" ] || { echo "uninstall.sh removed more than the install made" >&2; exit 1; }
