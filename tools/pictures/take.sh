#!/usr/bin/env bash
# take.sh [linux|wine]: takes the README's pictures of the real window again, each in an Xvfb of
# its own under openbox with the pointer on cell 0x9C: docs/window.png from the test build's
# program, docs/window-wine.png from the windows-test build's glyphgrid.exe under Wine (its Wine
# prefix is made by that build's test run). Without an argument, both.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
export GLYPHGRID_WM=openbox
case ${1:-both} in
both)
    "$0" linux
    "$0" wine
    exit
    ;;
linux)
    build=$here/build/test
    export GLYPHGRID=$build/app/glyphgrid SNAPSHOT=$build/tools/snapshot/glyphgrid-snapshot \
        SEND_CLOSE=$build/tests/e2e/glyphgrid-send-close
    # shellcheck source=tests/e2e/lib.sh
    . "$here/tests/e2e/lib.sh"
    out=$here/docs/window.png
    start_x
    ;;
wine)
    build=$here/build/windows-test
    export GLYPHGRID_EXE=$build/app/glyphgrid.exe ICONS=$here/desktop/icons \
        SNAPSHOT_EXE=$build/tools/snapshot/glyphgrid-snapshot.exe \
        GLYPHGRID_WINE_TEMPLATE=$build/tests/wine-prefix
    # shellcheck source=tests/wine/lib.sh
    . "$here/tests/wine/lib.sh"
    out=$here/docs/window-wine.png
    start_wine
    ;;
*)
    echo "usage: take.sh [linux|wine]" >&2
    exit 2
    ;;
esac
start_app
hover "$(cell_x 0x9C)" "$(cell_y 0x9C)"
expect_title '$9C/156'
read -r left top width height <<<"$(frame_geometry)"
x import -window root "$WORK/root.png"
x convert "$WORK/root.png" -crop "${width}x$height+$left+$top" +repage -strip "$out"
echo "$out: ${width} x $height"
