#!/usr/bin/env bash
# check_releases.sh RELEASES CHANGELOG VERSION: the newest release listed is project()'s VERSION,
# and debian/changelog holds the same releases, newest first, each with the list's date.
set -euo pipefail
releases=$1 changelog=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

listed=$(grep -v -e '^#' -e '^$' "$releases" | awk '{ print $1, $2 }')
newest=$(head -n 1 <<<"$listed" | cut -d' ' -f1)
[ "$newest" = "$version" ] || fail "the newest release in $releases is '$newest', not $version"

[ "$(head -n 1 "$changelog" | sed 's/^glyphgrid (\([^)]*\)).*/\1/')" = "$version" ] ||
    fail "debian/changelog's top entry is not $version: $(head -n 1 "$changelog")"
# Each entry opens with "glyphgrid (VERSION) ..." and ends with " -- NAME <MAIL>  DATE".
entries=
while IFS=$'\t' read -r v when; do
    day=$(date -u -d "$when" +%F) || fail "debian/changelog: no date in '$when'"
    entries+="$v $day"$'\n'
done < <(awk '/^glyphgrid \(/ { v = $2; gsub(/[()]/, "", v) }
              /^ -- / { sub(/^.*>  /, ""); print v "\t" $0 }' "$changelog")
[ "${entries%$'\n'}" = "$listed" ] ||
    fail "debian/changelog's releases differ from $releases:$(echo
        diff <(echo "$listed") <(echo "${entries%$'\n'}"))"
