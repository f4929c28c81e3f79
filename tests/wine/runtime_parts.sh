#!/usr/bin/env bash
# runtime_parts.sh NM EXE: the program links none of the C++ runtime's streams, locales or
# filesystem library, which would make it several times its size; read off its symbols.
set -euo pipefail
nm=$1 exe=$2
heavy=$("$nm" -C "$exe" |
    grep -oE 'std::(__cxx11::)?(filesystem|locale|basic_[io]stream|basic_[io]?fstream|basic_filebuf|ios_base)\b' |
    sort -u || true)
[ -z "$heavy" ] || { echo "FAIL: $exe links $(tr '\n' ' ' <<<"$heavy")" >&2; exit 1; }
echo "runtime parts: no streams, locales or filesystem in $exe"
