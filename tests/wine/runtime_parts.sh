#!/usr/bin/env bash
# runtime_parts.sh NM EXE: the program links none of the C++ runtime's streams, locales or
# filesystem library, which would make it several times its size, nor the name demangler of the
# run-time's default terminate handler, which its own handler replaces; read off its symbols.
set -euo pipefail
nm=$1 exe=$2
parts='std::(__cxx11::)?(filesystem|locale|basic_[io]stream|basic_[io]?fstream|basic_filebuf'
parts+='|ios_base)\b|__cxa_demangle'
heavy=$("$nm" -C "$exe" | grep -oE "$parts" | sort -u || true)
[ -z "$heavy" ] || { echo "FAIL: $exe links $(tr '\n' ' ' <<<"$heavy")" >&2; exit 1; }
echo "runtime parts: no streams, locales, filesystem or demangler in $exe"
