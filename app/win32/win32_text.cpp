/*
 * Converts text by measuring, then filling, and words the thread's last error, which a later API
 * call may replace.
 */
#include "app/win32/win32_text.h"

#include <windows.h>

#include <algorithm>

#include "prefs/system_error.h"

namespace glyphgrid {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // The explicit size means no terminator is needed or counted: two bytes of "é" give 1.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
    return text;
}

std::string lastErrorText() {
    const auto code = static_cast<int>(::GetLastError());
    const std::string text = systemError(code).message();
    const std::string number = "error " + std::to_string(code);
    // Keeps a message that is itself "error N" from being doubled.
    return text == number ? number : number + ": " + text;
}

}  // namespace glyphgrid
