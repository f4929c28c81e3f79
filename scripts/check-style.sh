#!/usr/bin/env bash
# Checks the source tree's style: every C++ file already matches .clang-format, and shellcheck
# (with .shellcheckrc) finds nothing in any shell script. Lists what fails and exits 1; changes
# no file. scripts/test.sh runs it before the builds.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
glyphgrid_require "${GLYPHGRID_STYLE_PACKAGES[@]}"

# The project's own files: in a clone those git tracks or would (.gitignore names the build
# trees and what an in-tree dpkg-buildpackage leaves), elsewhere the tree without those.
sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' f; do [ -f "$f" ] && echo "./$f"; done
    else
        find . \( -path './build*' -o -path ./out -o -path ./.git -o -path './obj-*' \
            -o -path ./Testing -o -path ./debian/.debhelper -o -path ./debian/tmp \
            -o -path ./debian/glyphgrid \) -prune -o -type f -print
    fi
}

[ -f .clang-format ] || { echo "check-style: no .clang-format at the root" >&2; exit 1; }
mapfile -t cxx < <(sources | grep -E '\.(cpp|h)$' | sort)
# A shell script by its name or by its first line.
mapfile -t scripts < <(sources | while read -r f; do
    case $f in
    *.sh) echo "$f" ;;
    *) if head -n 1 "$f" 2>/dev/null | grep -qE '^#!.*\b(ba)?sh\b'; then echo "$f"; fi ;;
    esac
done | sort)

# each TOOL ARG...: runs TOOL ARG... on every file of the list on stdin, a few files per run,
# the runs side by side; false if any failed.
each() { xargs -0 -n 4 -P "$(glyphgrid_jobs)" "$@"; }

status=0
printf '%s\0' "${cxx[@]}" | each clang-format-14 --dry-run -Werror || {
    echo "check-style: run clang-format-14 -i on the files above" >&2
    status=1
}
printf '%s\0' "${scripts[@]}" | each shellcheck -x || status=1
[ $status = 0 ] && echo "style: ${#cxx[@]} C++ files formatted, ${#scripts[@]} scripts clean"
exit $status
