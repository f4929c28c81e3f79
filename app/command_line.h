// The two questions the program answers on its command line instead of opening its window.
#pragma once

#include <optional>
#include <string_view>

namespace glyphgrid {

// The text to print for "--help" or "--version", whichever of them comes first among the
// arguments after the program's name; nothing when neither is there. Every other argument is
// ignored, as the window takes none.
std::optional<std::string_view> commandLineAnswer(int argc, const char* const* argv);

// Writes the answer to standard output and flushes it. False if it could not be written whole:
// a reader that has gone, or a file at its size limit, fails the write instead of ending the
// process with a signal.
bool writeAnswer(std::string_view answer);

}  // namespace glyphgrid
