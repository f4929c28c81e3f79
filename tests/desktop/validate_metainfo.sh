#!/usr/bin/env bash
# validate_metainfo.sh FILE VERSION: appstreamcli must find no error and no warning in the
# metainfo (info and pedantic notes are shown, not failed), and its newest release must be the
# program's version.
set -euo pipefail
metainfo=$1 version=$2
rc=0
report=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) || rc=$?
echo "$report"
[ "$rc" = 0 ] || exit 1
if grep -qE '^[EW]: ' <<<"$report"; then
    echo "FAIL: appstreamcli reports errors or warnings" >&2
    exit 1
fi
# The first release listed is the newest.
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] ||
    { echo "FAIL: newest release is '$newest', not $version" >&2; exit 1; }
