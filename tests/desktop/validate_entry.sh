#!/usr/bin/env bash
# validate_entry.sh FILE: desktop-file-validate must accept the entry without a word, and the
# entry must start the program from the menu with its own icon and no terminal.
set -euo pipefail
entry=$1
report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report" >&2; exit 1; }
[ -z "$report" ] || { echo "desktop-file-validate: $report" >&2; exit 1; }
# The icon carries the entry's own name, the program's AppStream id.
for line in Type=Application Name=Glyphgrid Exec=glyphgrid "Icon=$(basename "$entry" .desktop)" \
    Terminal=false; do
    grep -qx "$line" "$entry" || { echo "missing: $line" >&2; exit 1; }
done
grep -qE '^Comment=.+' "$entry" || { echo "missing: Comment" >&2; exit 1; }
grep -qE '^Categories=(.*;)?Utility;' "$entry" || { echo "Categories lacks Utility" >&2; exit 1; }
