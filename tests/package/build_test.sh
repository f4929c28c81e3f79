#!/usr/bin/env bash
# build_test.sh SOURCE OUTDIR VERSION APP_ID SIZE...: scripts/deb.sh builds the package from a
# clean copy with plain dpkg-buildpackage into OUTDIR, beside its debug symbols, .buildinfo and
# .changes; lintian finds no error and no warning in it; it carries the project's version and
# exactly the program, its desktop entry, icons, metainfo, manual page, NEWS, changelog and
# copyright.
set -euo pipefail
src=$1 out=$2 version=$3 id=$4
shift 4
fail() { echo "FAIL: $*" >&2; exit 1; }

# Build-Depends name what scripts/deps.sh gives a fresh machine for the build and the unit
# tests, less make and the compiler, which every Debian build has.
. "$src/scripts/deps.sh"
wanted=$(printf '%s\n' debhelper "${GLYPHGRID_BUILD_PACKAGES[@]}" \
    "${GLYPHGRID_UNIT_PACKAGES[@]}" | grep -vxE 'make|g\+\+' | sort)
declared=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$src/debian/control" | grep -v '^Standards' |
    sed 's/^Build-Depends://' | tr ',' '\n' | sed 's/[(<].*//; s/ //g; /^$/d' |
    sed 's/^debhelper-compat$/debhelper/' | sort)
[ "$wanted" = "$declared" ] || fail "Build-Depends differ from scripts/deps.sh:$(echo
    diff <(echo "$wanted") <(echo "$declared"))"

rm -rf "$out"
mkdir -p "$out"
"$src/scripts/deb.sh" "$out" >"$out/build.log" 2>&1 ||
    { tail -n 60 "$out/build.log" >&2; fail "the package did not build (log: $out/build.log)"; }
grep -q '100% tests passed' "$out/build.log" || fail "the package build ran no tests"
debs=("$out"/glyphgrid_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $out: ${debs[*]}"
deb=${debs[0]}
changes=${deb%.deb}.changes
for f in "${deb%.deb}.buildinfo" "$changes" "$out/glyphgrid-dbgsym_${deb#"$out/glyphgrid_"}"; do
    [ -f "$f" ] || fail "deb.sh left no $(basename "$f") beside the package"
    [ "$f" = "$changes" ] || grep -qF " $(basename "$f")" "$changes" ||
        fail "$(basename "$changes") does not list $(basename "$f")"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "package version $(dpkg-deb -f "$deb" Version), project version $version"

lintian -I --pedantic --fail-on error,warning "$deb" || fail "lintian"

expected=$({
    echo ./usr/bin/glyphgrid
    echo ./usr/libexec/glyphgrid/glyphgrid-clipboard
    echo "./usr/share/applications/$id.desktop"
    echo ./usr/share/doc/glyphgrid/changelog.gz
    echo ./usr/share/doc/glyphgrid/copyright
    echo ./usr/share/doc/glyphgrid/NEWS.gz
    for size in "$@"; do echo "./usr/share/icons/hicolor/${size}x$size/apps/$id.png"; done
    echo "./usr/share/icons/hicolor/scalable/apps/$id.svg"
    echo ./usr/share/man/man1/glyphgrid.1.gz
    echo "./usr/share/metainfo/$id.metainfo.xml"
} | sort)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$actual" = "$expected" ] ||
    fail "the package's files differ:$(echo; diff <(echo "$expected") <(echo "$actual"))"
cmp <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/glyphgrid/copyright) \
    "$src/debian/copyright" || fail "the package's copyright is not debian/copyright"
