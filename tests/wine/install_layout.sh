#!/usr/bin/env bash
# install_layout.sh CMAKE CPACK BUILD_DIR OBJDUMP VERSION: installs the Windows build into an empty
# folder; it must hold the program, stripped, its licence, the licences of what it carries, the
# list of releases and a read-me, every text in Windows line ends and naming no file that is not
# there, and nothing else. The download, glyphgrid-VERSION-windows-x64.zip, holds the same in one
# folder of that name.
set -euo pipefail
cmake=$1 cpack=$2 build=$3 objdump=$4 version=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/glyphgrid-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" --strip >/dev/null

files=(LICENSE NEWS.txt README.txt glyphgrid.exe licenses/glyph-data.md
    licenses/mingw-w64-runtime.txt)
expected=$(printf '%s\n' "${files[@]}")
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] ||
    fail "installed files differ:$(echo; diff <(echo "$expected") <(echo "$actual"))"
stripped() {
    "$objdump" -h "$1" >/dev/null && ! "$objdump" -h "$1" | grep -q '\.debug_' ||
        fail "$1 carries debug information"
}
stripped "$prefix/glyphgrid.exe"
readme=$prefix/README.txt
head -n 1 "$readme" | grep -qF "Glyphgrid $version for Windows" ||
    fail "README.txt: $(head -n 1 "$readme")"
for f in "${files[@]}"; do
    [ "$f" = glyphgrid.exe ] ||
        [ "$(grep -c $'\r$' "$prefix/$f")" = "$(wc -l <"$prefix/$f")" ] ||
        fail "$f has lines without CR"
done
title=$(sed -n '1s/\r$//p' "$readme") rule=$(sed -n '2s/\r$//p' "$readme")
[ "$rule" = "$(tr -c '\n' = <<<"$title")" ] || fail "README.txt's title is underlined '$rule'"
# What the texts name as the zip's files, licenses\NAME or NAME.txt, is in it.
for f in LICENSE README.txt; do
    for named in $(grep -ohE '\b(licenses\\[a-z0-9.-]+|[A-Z]+\.txt)\b' "$prefix/$f" | tr '\134' /); do
        [ -f "$prefix/$named" ] || fail "$f names $named, which is not there"
    done
done
for word in glgr.ini "Program Files" "How to remove it"; do
    grep -qF "$word" "$readme" || fail "README.txt says nothing of $word"
done

folder=glyphgrid-$version-windows-x64
(cd "$build" && "$cpack" --config CPackConfig.cmake -B "$work/zip" >/dev/null) || fail "cpack"
zip=$work/zip/$folder.zip
[ -f "$zip" ] || fail "no $folder.zip: $(ls "$work/zip")"
listed=$(cd "$work" && "$cmake" -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
[ "$listed" = "$(printf "$folder/%s\n" "${files[@]}")" ] ||
    fail "the zip holds:$(echo; echo "$listed")"
mkdir "$work/unzipped"
(cd "$work/unzipped" && "$cmake" -E tar xf "$zip")
# Stripping stamps the program with the time, so it is checked, not compared.
stripped "$work/unzipped/$folder/glyphgrid.exe"
for f in "${files[@]}"; do
    [ "$f" = glyphgrid.exe ] || cmp "$prefix/$f" "$work/unzipped/$folder/$f" ||
        fail "the zip's $f is not the installed one"
done
