#!/usr/bin/env bash
# deb.sh [OUTDIR]: builds the Debian package glyphgrid_VERSION_ARCH.deb from a clean copy of this
# tree (its tracked and new files, none of its build trees or settings) with nothing but
# `dpkg-buildpackage -us -uc -b`, as a packager does, and leaves it in OUTDIR, by default the top
# of the tree, beside its debug symbols package, .buildinfo and .changes. VERSION is the top
# entry's of debian/changelog (a test holds it to project()'s). DEB_BUILD_OPTIONS is passed on
# (nocheck leaves the tests out); parallel= defaults to the job count.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here}")
. "$here/scripts/deps.sh"
glyphgrid_require "${GLYPHGRID_BUILD_PACKAGES[@]}" "${GLYPHGRID_DEB_PACKAGES[@]}"
case " ${DEB_BUILD_OPTIONS:-} " in
*" nocheck "*) ;;
*) glyphgrid_require "${GLYPHGRID_UNIT_PACKAGES[@]}" ;;
esac

version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/glyphgrid-$version
mkdir "$src"
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Files deleted in the work tree are still listed as tracked: leave them out.
    (cd "$here" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
        tar --null -T - -cf -) | tar -xf - -C "$src"
else
    # Neither build trees nor what ctest or an in-tree dpkg-buildpackage left.
    (cd "$here" && tar --exclude='./build*' --exclude='./glyphgrid_*' \
        --exclude='./glyphgrid-dbgsym_*' --exclude=glgr.ini --exclude=./Testing \
        --exclude='./obj-*' --exclude=./debian/.debhelper --exclude=./debian/glyphgrid \
        --exclude=./debian/tmp --exclude=./debian/files --exclude='./debian/*.substvars' \
        --exclude=./debian/debhelper-build-stamp -cf - .) | tar -xf - -C "$src"
fi

options="${DEB_BUILD_OPTIONS:-}"
[[ " $options " == *" parallel="* ]] || options="$options parallel=$(glyphgrid_jobs)"
(cd "$src" && DEB_BUILD_OPTIONS="${options# }" dpkg-buildpackage -us -uc -b)
mkdir -p "$out"
arch=$(dpkg --print-architecture)
products=("glyphgrid_${version}_$arch.deb" "glyphgrid-dbgsym_${version}_$arch.deb"
    "glyphgrid_${version}_$arch.buildinfo" "glyphgrid_${version}_$arch.changes")
for f in "${products[@]}"; do
    mv "$work/$f" "$out/"
done
echo "deb.sh: $out/${products[0]}"
