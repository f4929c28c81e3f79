# shellcheck shell=bash
# Sourced by the tests and the benchmarks that run Windows programs: a Wine prefix of the caller's
# own, quickly, and a wineserver that is certainly gone when the caller ends.
#
# Making a prefix takes Wine about ten seconds, so make_template builds one per build tree and
# each test gets a copy: hard links for the hundreds of DLLs Wine never writes, real copies of
# the registry files it rewrites.

# Crash dialogs would hang a test instead of failing it; Mono and Gecko are never needed, nor
# the menu entries winemenubuilder writes for a desktop.
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree,mshtml="
export WINEDEBUG=${WINEDEBUG:--all}
# Wine converts file names through the locale's character set: in the C or POSIX locale, or with
# none set, a Cyrillic name cannot be made at all. C.UTF-8 comes with every Debian libc.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
    export LC_ALL=C.UTF-8
fi

# wine_bin NAME: the Wine tool NAME (wine, wineserver, wineboot).
wine_bin() { command -v "$1" || command -v "/usr/lib/wine/$1"; }

# wine_tmp: a new directory for a wineserver's socket, which this Wine makes below TMPDIR and
# leaves behind: one per run, removed with the run.
wine_tmp() { mktemp -d "${TMPDIR:-/tmp}/glyphgrid-wine.XXXXXX"; }

# make_template DIR: a fresh prefix in DIR, its wineserver gone when this returns. Returns 1,
# with Wine's log on stderr, if the prefix could not be made.
make_template() {
    local dir=$1 tmp rc=0
    rm -rf "$dir" "$dir.new"
    tmp=$(wine_tmp) || return 1
    HOME=$tmp TMPDIR=$tmp WINEPREFIX=$dir.new timeout 120 "$(wine_bin wine)" wineboot -i \
        </dev/null >"$dir.log" 2>&1 || rc=1
    HOME=$tmp TMPDIR=$tmp stop_wineserver "$dir.new"
    rm -rf "$tmp"
    [ $rc = 0 ] || { cat "$dir.log" >&2; return 1; }
    mv "$dir.new" "$dir"
}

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

# wine_prefix_up TEMPLATE: exports WINEPREFIX, a copy of TEMPLATE in a new directory beside it
# (on the template's file system, so the copy can link to it), TMPDIR, a new directory for the
# socket of the prefix's wineserver, which it starts, and HOME, a folder beside the prefix, as
# Wine and the session bus it may start write below HOME whatever WINEPREFIX says. Returns 1 if
# a directory, the copy or the server fails; wine_prefix_down cleans up after either outcome.
wine_prefix_up() {
    WINE_HOME=$(mktemp -d "$1.run.XXXXXX") || return 1
    WINE_TMP=$(wine_tmp) || return 1
    WINE_OUTER_HOME=${HOME-}
    mkdir "$WINE_HOME/home" || return 1
    export WINEPREFIX=$WINE_HOME/prefix TMPDIR=$WINE_TMP HOME=$WINE_HOME/home
    copy_prefix "$1" "$WINEPREFIX" && start_wineserver "$WINEPREFIX"
}

# wine_prefix_down: ends every Wine process of wine_prefix_up's prefix, bounded, and removes the
# prefix and the server's directory; nothing if there is none.
wine_prefix_down() {
    [ -n "${WINE_HOME:-}" ] || return 0
    stop_wineserver "$WINEPREFIX"
    rm -rf "$WINE_HOME" "${WINE_TMP:-}"
    WINE_HOME=
    export HOME=$WINE_OUTER_HOME
}
