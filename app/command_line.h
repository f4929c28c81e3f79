// The two questions the program answers on its command line instead of opening its window.
#pragma once

#include <optional>
#include <string_view>

namespace glyphgrid {

// The text to print for "--help" or "--version", whichever of them comes first among the
// arguments after the program's name; nothing when neither is there. Every other argument is
// ignored, as the window takes none.
std::optional<std::string_view> commandLineAnswer(int argc, const char* const* argv);

}  // namespace glyphgrid
