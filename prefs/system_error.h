// The errors the system itself reports, with its own texts, for every part of the program that
// shows one: the file layer's and, on Windows, the toolkit's.
#pragma once

#include <system_error>

namespace glyphgrid {

// The category of the system's error codes: errno values on POSIX, GetLastError() codes on
// Windows. Its messages are the system's texts in the user's language, as UTF-8 on one line
// without a final full stop; "error N" for a code the system has no text for.
const std::error_category& systemCategory() noexcept;

inline std::error_code systemError(int code) noexcept {
    return {code, systemCategory()};
}

}  // namespace glyphgrid
