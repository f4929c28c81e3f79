/*
 * Picks and prints the command line's answers, both fixed when the program is built. Choosing and
 * writing are separate steps: commandLineAnswer() has no side effects, and writeAnswer() reports a
 * failed write through its result.
 */
#include "app/command_line.h"

#include <cstdio>

#ifndef _WIN32
#include "prefs/default_signal_ignored_posix.h"
#endif

namespace glyphgrid {
namespace {

#ifdef _WIN32
#define GLYPHGRID_MANUAL "README.txt, beside glyphgrid.exe"
#else
// A macro rather than a constant, because the help text joins it to its neighbours as adjacent
// string literals.
#define GLYPHGRID_MANUAL "man glyphgrid"
#endif

// Views of string literals, so a returned answer stays valid for the whole run.
constexpr std::string_view kHelp =
    "Usage: glyphgrid [--help | --version]\n"
    "\n"
    "Shows the 256 codes of an 8-bit Cyrillic code page (KOI8-R, CP866 or Windows-1251)\n"
    "as a 16 x 16 chart of bitmap glyphs built into the program, in one window.\n"
    "\n"
    "  pointer                 outlines the cell; the title shows its code, as $C1/193\n"
    "  left click              copies the character whose code point is the cell's code\n"
    "  Shift+left click        copies the character the cell shows, as the page maps it\n"
    "  right click             a menu: the code page (KOI8R, CP866, Cp1251), About\n"
    "  arrows, Home, End,      move the outline; with Ctrl, Home and End go to $00 and $FF\n"
    "  Page Up, Page Down\n"
    "  Enter, Space, Ctrl+C    copy the outlined cell, as a left click does\n"
    "  Shift+Enter,            copy the character the outlined cell shows, as a\n"
    "  Ctrl+Shift+C              Shift+left click does\n"
    "  Menu, Shift+F10         open the menu at the outlined cell\n"
    "  Escape, Alt+F4          save the page shown and quit\n"
    "\n"
    "The page shown is kept in glgr.ini in the directory the program is started from.\n"
    "The manual: " GLYPHGRID_MANUAL ".\n";

constexpr std::string_view kVersion = "glyphgrid " GLYPHGRID_VERSION "\n";

}  // namespace

std::optional<std::string_view> commandLineAnswer(int argc, const char* const* argv) {
    // Starts past the program's name; with argc 0 or 1 the loop reads nothing.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help")
            return kHelp;
        if (argument == "--version")
            return kVersion;
    }
    return std::nullopt;
}

bool writeAnswer(std::string_view answer) {
#ifndef _WIN32
    // Both objects must live until the flush below has finished, since that may be where the bytes
    // really go out and a signal would be raised.
    DefaultSignalIgnored pipeSignal(SIGPIPE);
    DefaultSignalIgnored fileSizeSignal(SIGXFSZ);
#endif
    // fwrite() may merely fill the buffer, so a full count proves little until fflush() succeeds
    // too; after a short write the flush is skipped.
    return std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace glyphgrid
