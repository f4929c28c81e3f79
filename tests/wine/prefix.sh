# shellcheck shell=bash
# Sourced by the Wine test scripts: a Wine prefix of the caller's own, quickly, and a wineserver
# that is certainly gone when the caller ends.
#
# Making a prefix takes Wine about ten seconds, so make_template builds one per build tree and
# each test gets a copy: hard links for the hundreds of DLLs Wine never writes, real copies of
# the registry files it rewrites.

# Crash dialogs would hang a test instead of failing it; Mono and Gecko are never needed.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
export WINEDEBUG=${WINEDEBUG:--all}

# wine_bin NAME: the Wine tool NAME (wine, wineserver, wineboot).
wine_bin() { command -v "$1" || command -v "/usr/lib/wine/$1"; }

# make_template DIR: a fresh prefix in DIR, its wineserver gone when this returns.
make_template() {
    local dir=$1
    rm -rf "$dir" "$dir.new"
    WINEPREFIX=$dir.new timeout 120 "$(wine_bin wine)" wineboot -i </dev/null >"$dir.log" 2>&1 ||
        { cat "$dir.log" >&2; return 1; }
    stop_wineserver "$dir.new"
    mv "$dir.new" "$dir"
}

# prefix_home TEMPLATE: a new directory beside TEMPLATE, for one run's prefix: on the template's
# file system, so the copy can link to it wherever TMPDIR is. Its caller removes it.
prefix_home() { mktemp -d "$1.run.XXXXXX"; }

# copy_prefix TEMPLATE DIR: a prefix in DIR that shares nothing Wine writes with TEMPLATE.
copy_prefix() {
    local template=$1 dir=$2 reg
    cp -al "$template" "$dir"
    for reg in "$dir"/*.reg; do
        cp --remove-destination "$template/$(basename "$reg")" "$reg"
    done
}

# start_wineserver PREFIX: the prefix's server, started before any Wine program and with its
# output away from ours (its helpers would otherwise hold the caller's pipes open).
start_wineserver() {
    WINEPREFIX=$1 timeout 20 "$(wine_bin wineserver)" -p </dev/null >/dev/null 2>&1
}

# stop_wineserver PREFIX: ends every Wine process of the prefix and waits, bounded, for it.
stop_wineserver() {
    WINEPREFIX=$1 timeout 20 "$(wine_bin wineserver)" -k >/dev/null 2>&1 || true
    WINEPREFIX=$1 timeout 20 "$(wine_bin wineserver)" -w >/dev/null 2>&1 || true
}
