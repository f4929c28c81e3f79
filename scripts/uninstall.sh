#!/usr/bin/env bash
# uninstall.sh [BUILD_DIR]: removes what `cmake --install BUILD_DIR` put in place last (the files
# listed in BUILD_DIR/install_manifest.txt, by default build/release's), then every folder that
# this leaves empty, deepest first, up to the first one that still holds something. Settings
# files (glgr.ini) stay where the program wrote them, and a clipboard keeper still running goes
# on until something else is copied.
set -euo pipefail
build=${1:-$(dirname "$0")/../build/release}
manifest=$build/install_manifest.txt
[ -f "$manifest" ] || { echo "uninstall.sh: no $manifest: nothing installed from there" >&2; exit 1; }
mapfile -t files <"$manifest"
[ ${#files[@]} -gt 0 ] || exit 0
rm -f -- "${files[@]}"
for f in "${files[@]}"; do dirname -- "$f"; done | sort -ru | while IFS= read -r dir; do
    while rmdir -- "$dir" 2>/dev/null; do dir=$(dirname -- "$dir"); done
done
