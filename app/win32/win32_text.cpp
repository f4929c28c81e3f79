#include "app/win32/win32_text.h"

#include <windows.h>

#include "prefs/system_error.h"

namespace glyphgrid {

std::string lastErrorText() {
    const auto code = static_cast<int>(::GetLastError());
    const std::string text = systemError(code).message();
    const std::string number = "error " + std::to_string(code);
    // Keeps a message that is itself "error N" from being doubled.
    return text == number ? number : number + ": " + text;
}

}  // namespace glyphgrid
