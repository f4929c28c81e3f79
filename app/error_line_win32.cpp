#include <windows.h>

#include <string>

#include "app/error_line.h"

namespace glyphgrid {

bool writeErrorLine(std::string_view line) noexcept {
    HANDLE stream = ::GetStdHandle(STD_ERROR_HANDLE);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE || line.size() > MAXDWORD - 2) {
        return false;
    }
    std::string text;
    try {
        text.reserve(line.size() + 2);
        text.append(line);
        text.append("\r\n");
    } catch (...) {
        return false;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        DWORD put = 0;
        if (!::WriteFile(stream, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr) ||
            put == 0) {
            return false;
        }
        rest.remove_prefix(put);
    }
    return true;
}

}  // namespace glyphgrid
