// Text between the seam, which speaks UTF-8, and the Windows API's UTF-16, and the system's
// last error as a line of text.
#pragma once

#include <string>
#include <string_view>

namespace glyphgrid {

// The UTF-8 text in UTF-16; empty for an empty text. Malformed sequences become replacement
// characters.
std::wstring wide(std::string_view utf8);

// GetLastError() as "error N: the system's text", or "error N" where the system has no text.
std::string lastErrorText();

}  // namespace glyphgrid
