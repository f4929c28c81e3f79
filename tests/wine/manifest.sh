#!/usr/bin/env bash
# manifest.sh EXE VERSION: the manifest built into the program names its version as four parts
# of VERSION, runs it as the user who starts it, declares Windows 7 to 11 and asks for
# per-monitor dpi, with the system's dpi where that is not offered.
set -euo pipefail
exe=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
# A manifest resource is its XML as it stands, so it reads straight off the file.
manifest=$(LC_ALL=C sed -n '/<assembly /,/<\/assembly>/p' "$exe" | tr -s ' \n' ' ')
[ -n "$manifest" ] || fail "no manifest in $exe"
parts=$(tr . ' ' <<<"$version")
read -r major minor patch <<<"$parts"
want="$major.$minor.${patch:-0}.0"
for pattern in \
    "<assemblyIdentity type=\"win32\" name=\"Marrowfen.Glyphgrid\" version=\"$want\"" \
    '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' \
    '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>' \
    '<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>' \
    '<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>' \
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
    '>true</dpiAware>' \
    '>PerMonitorV2, System</dpiAwareness>'; do
    grep -qF "$pattern" <<<"$manifest" || fail "the manifest lacks $pattern: $manifest"
done
