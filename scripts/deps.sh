# shellcheck shell=bash disable=SC2034  # the lists are read by the scripts that source this
# Sourced by the scripts beside it: installs the Debian packages a step needs, when missing.
# As root it runs apt-get; otherwise it prints the one line to run and stops.

# The program alone: what debian/control's Build-Depends name for the build itself.
GLYPHGRID_BUILD_PACKAGES=(cmake make g++ pkgconf qt6-base-dev libxcb1-dev libxcb-xinput-dev)
# What the program needs at run time besides the libraries it links: Qt's Wayland platform,
# which Debian ships apart (the package only recommends it).
GLYPHGRID_RUN_PACKAGES=(qt6-wayland)
# The tests that need no display (the "unit" label): debian/control's <!nocheck> ones (Python
# checks the cells' characters against its codecs).
GLYPHGRID_UNIT_PACKAGES=(libgtest-dev appstream desktop-file-utils groff-base man-db python3)
# All tests and the benchmarks (acl sets the ACLs that a save must carry over).
GLYPHGRID_TEST_PACKAGES=("${GLYPHGRID_UNIT_PACKAGES[@]}" libgmock-dev libbenchmark-dev
    libxcb-xtest0-dev libxcb-damage0-dev fonts-dejavu-core acl)
# Fuzzing (libFuzzer comes with clang's runtime).
GLYPHGRID_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# The Windows program, cross-built with mingw-w64 (objdump reads its imports).
GLYPHGRID_WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
# Its tests: Wine runs them, GoogleTest is built from source for them, openbox is the window
# manager of half the end-to-end cases, a Russian locale is built from locales' sources, and
# Python reads the version resource.
GLYPHGRID_WINE_PACKAGES=(wine wine64 fonts-wine googletest openbox locales python3)
# A real X server and the clients that drive it, and a window manager to run the cases under.
GLYPHGRID_X_PACKAGES=(xvfb xauth xdotool xclip imagemagick x11-utils tesseract-ocr
    tesseract-ocr-eng openbox wmctrl
    # A session bus with the accessibility bus, and a client of it, for the screen-reader case;
    # Orca and a speech server for the case that hears what it says.
    dbus-daemon dbus-bin at-spi2-core python3-pyatspi orca speech-dispatcher)
# A compositor for the Wayland case, run headless.
GLYPHGRID_WAYLAND_PACKAGES=(weston)
# Making the glyph sources anew (scripts/glyph-tables.sh): apt-get download fetches the fonts,
# dpkg-deb unpacks them, Python turns them into C++.
GLYPHGRID_GLYPH_PACKAGES=(apt dpkg python3)
# The style checks of scripts/check-style.sh: the C++ formatter and the shell linter.
GLYPHGRID_STYLE_PACKAGES=(clang-format-14 shellcheck)
# Building and checking the Debian package.
GLYPHGRID_DEB_PACKAGES=(build-essential debhelper dpkg-dev lintian)

# How many build and test jobs to run: GLYPHGRID_JOBS, else one per core.
glyphgrid_jobs() { echo "${GLYPHGRID_JOBS:-$(nproc)}"; }

glyphgrid_require() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Run as root, then try again:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
