#!/usr/bin/env bash
# deb.sh [OUTDIR]: builds the Debian package glyphgrid_VERSION_ARCH.deb from a clean copy of this
# tree (its tracked and new files, none of its build trees) and leaves it in OUTDIR, by default
# the top of the tree. VERSION is project()'s in CMakeLists.txt: the copy's debian/changelog is
# written from it, so the number is kept in one place. DEB_BUILD_OPTIONS is passed on (nocheck
# leaves the tests out); parallel= defaults to the job count.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here}")
. "$here/scripts/deps.sh"
glyphgrid_require "${GLYPHGRID_BUILD_PACKAGES[@]}" "${GLYPHGRID_DEB_PACKAGES[@]}"
case " ${DEB_BUILD_OPTIONS:-} " in
*" nocheck "*) ;;
*) glyphgrid_require "${GLYPHGRID_UNIT_PACKAGES[@]}" ;;
esac

version=$(sed -n 's/^project(glyphgrid VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$here/CMakeLists.txt")
[ -n "$version" ] || { echo "deb.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/glyphgrid-$version
mkdir "$src"
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Files deleted in the work tree are still listed as tracked: leave them out.
    (cd "$here" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
        tar --null -T - -cf -) | tar -xf - -C "$src"
    when=$(git -C "$here" log -1 --format=%cD)
else
    (cd "$here" && tar --exclude='./build*' --exclude='./glyphgrid_*' -cf - .) | tar -xf - -C "$src"
    when=$(date -R)
fi
[ -z "${SOURCE_DATE_EPOCH:-}" ] || when=$(date -R -u -d "@$SOURCE_DATE_EPOCH")

maintainer=$(sed -n 's/^Maintainer: //p' "$src/debian/control")
cat >"$src/debian/changelog" <<CHANGES
glyphgrid ($version) unstable; urgency=medium

  * Glyphgrid $version.

 -- $maintainer  $when
CHANGES

options="${DEB_BUILD_OPTIONS:-}"
[[ " $options " == *" parallel="* ]] || options="$options parallel=$(glyphgrid_jobs)"
(cd "$src" && DEB_BUILD_OPTIONS="${options# }" dpkg-buildpackage -us -uc -b)
mkdir -p "$out"
deb=glyphgrid_${version}_$(dpkg --print-architecture).deb
mv "$work/$deb" "$out/"
echo "deb.sh: $out/$deb"
