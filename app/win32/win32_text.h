// Text between the seam, which speaks UTF-8, and the Windows API's UTF-16, and the system's
// last error as a line of text.
#pragma once

#include <string>
#include <string_view>

#include "text/utf16.h"  // wide(), the UTF-8 text in UTF-16

namespace glyphgrid {

// GetLastError() as "error N: the system's text", or "error N" where the system has no text.
std::string lastErrorText();

}  // namespace glyphgrid
