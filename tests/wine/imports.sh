#!/usr/bin/env bash
# imports.sh OBJDUMP EXE: the program is a GUI program that needs no DLL beyond the system's,
# so it runs from a folder of its own on any Windows.
set -euo pipefail
objdump=$1 exe=$2
# The system's own DLLs, msvcrt.dll included; the toolchain's (libstdc++, libgcc, winpthread)
# must be linked in.
system='^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|comctl32|ole32|ntdll)\.dll$'
headers=$("$objdump" -p "$exe")
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$dlls" ] || { echo "FAIL: no imports found in $exe" >&2; exit 1; }
others=$(tr '[:upper:]' '[:lower:]' <<<"$dlls" | grep -Ev "$system" || true)
[ -z "$others" ] || { echo "FAIL: $exe needs DLLs beyond the system's: $others" >&2; exit 1; }
# The dpi functions of Windows 8.1 and 10, and the notification of Windows 10 1709, are looked up
# at run time, never imported: one import of them would keep the program from starting on
# Windows 7 at all.
newer=$(sed -n 's/^[[:space:]]*[0-9a-f]*[[:space:]]*[0-9]*  //p' <<<"$headers" |
    grep -E '^(GetDpiFor(Window|System|Monitor)|AdjustWindowRectExForDpi|GetSystemMetricsForDpi|SetProcessDpiAwareness(Context)?|SetThreadDpiAwarenessContext|EnableNonClientDpiScaling|UiaRaiseNotificationEvent)$' ||
    true)
[ -z "$newer" ] || { echo "FAIL: $exe imports what Windows 7 lacks: $newer" >&2; exit 1; }
grep -q '^Subsystem[[:space:]].*(Windows GUI)' <<<"$headers" ||
    { echo "FAIL: $exe is not a Windows GUI program" >&2; exit 1; }
echo "imports: $(tr '\n' ' ' <<<"$dlls")"
