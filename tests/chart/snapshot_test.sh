#!/usr/bin/env bash
# The snapshot tool: a good run writes a 264 x 256 P6 image and prints the title; every bad
# argument list exits 2 with one line on stderr, prints nothing and writes no file.
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$tool" 1 20 70 "$dir/a.ppm") || fail "good run exited $?"
[ "$out" = '$41/65' ] || fail "title was '$out'"
header=$(head -c 15 "$dir/a.ppm" | od -An -c | tr -s ' ')
[ "$header" = " P 6 \n 2 6 4 2 5 6 \n 2 5 5 \n" ] || fail "header was '$header'"
[ "$(stat -c %s "$dir/a.ppm")" -eq $((15 + 264 * 256 * 3)) ] || fail "wrong size"

out=$("$tool" 0 300 5 "$dir/b.ppm") || fail "off-grid run exited $?"
[ -z "$out" ] || fail "off-grid pointer printed '$out'"
[ -s "$dir/b.ppm" ] || fail "off-grid run wrote no image"

check_bad() {
    local target=$1
    shift
    "$tool" "$@" >"$dir/stdout" 2>"$dir/stderr"
    local rc=$?
    [ $rc -eq 2 ] || fail "'$*' exited $rc"
    [ -s "$dir/stdout" ] && fail "'$*' printed on stdout"
    [ "$(wc -l <"$dir/stderr")" -eq 1 ] || fail "'$*' did not print one line on stderr"
    [ -e "$target" ] && fail "'$*' wrote $target"
}
check_bad "$dir/c.ppm"
check_bad "$dir/c.ppm" 1 0 0
check_bad "$dir/c.ppm" 1 0 0 "$dir/c.ppm" extra
check_bad "$dir/c.ppm" 3 0 0 "$dir/c.ppm"
check_bad "$dir/c.ppm" -1 0 0 "$dir/c.ppm"
check_bad "$dir/c.ppm" x 0 0 "$dir/c.ppm"
check_bad "$dir/c.ppm" 1 1.5 0 "$dir/c.ppm"
check_bad "$dir/c.ppm" 1 0 99999999999 "$dir/c.ppm"
check_bad "$dir/c.ppm" 1 '' 0 "$dir/c.ppm"
check_bad "$dir/no/such/dir/c.ppm" 1 0 0 "$dir/no/such/dir/c.ppm"

[ $failures -eq 0 ] && echo "snapshot tool: all checks passed"
exit $((failures > 0))
