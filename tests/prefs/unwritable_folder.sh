#!/usr/bin/env bash
# unwritable_folder.sh PREFS_TESTS_EXE: the Windows save in a folder that takes no new file but
# holds a file that may be written. Root makes one here, where Wine cannot: the folder
# bind-mounted read-only, the file bind-mounted writable over its own name in it. The test
# program then saves there under Wine (GLYPHGRID_UNWRITABLE_FOLDER names the folder). Exits 77
# (skipped) where nothing can be mounted.
set -uo pipefail
program=$1
if [ "$(id -u)" != 0 ]; then
    echo "unwritable_folder.sh: mounting the folder needs root; skipped"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-unwritable.XXXXXX")
cleanup() {
    umount "$work/folder/p.ini" 2>/dev/null
    umount "$work/folder" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/source" "$work/folder"
printf '[general]\nencoding=2\n; a tail longer than what replaces it, which must go\n' \
    >"$work/source/p.ini"
if ! mount --bind "$work/source" "$work/folder" ||
    ! mount -o remount,bind,ro "$work/folder" ||
    ! mount --bind "$work/source/p.ini" "$work/folder/p.ini"; then
    echo "unwritable_folder.sh: cannot bind-mount here; skipped"
    exit 77
fi
if touch "$work/folder/new" 2>/dev/null; then
    echo "unwritable_folder.sh: the folder still takes new files" >&2
    exit 1
fi
GLYPHGRID_UNWRITABLE_FOLDER="Z:${work//\//\\}\\folder" \
    "$(dirname "${BASH_SOURCE[0]}")/../wine/run.sh" "$program" \
    --gtest_filter='PreferenceFileWin32SaveTest.FolderThatTakesNoNewFileRewritesInPlace'
