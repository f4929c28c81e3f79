/*
 * Resolves paths and writes error lines through the Windows API, reporting trouble by return
 * value.
 */
#include <windows.h>

#include <string>

#include "app/error_line.h"
#include "text/utf16.h"

namespace glyphgrid {

std::string fullPathText(const FilePath& path) {
    // GetFullPathNameW rather than std::filesystem::absolute, which brings every file operation
    // of the library into the program.
    const std::wstring name = path.wide();
    std::wstring full(MAX_PATH, L'\0');
    DWORD length =
        ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // A buffer that is too small yields the size needed, terminator included; success yields the
    // length without it. A 300-character path gives 301 first, then 300.
    if (length >= full.size()) {
        full.resize(length);
        length =
            ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // Zero means failure; a length still too large can follow if the current directory changed
    // between the calls.
    if (length == 0 || length >= full.size()) {
        return path.utf8();
    }
    full.resize(length);
    return utf8From(full);
}

bool writeErrorLine(std::string_view line) noexcept {
    HANDLE stream = ::GetStdHandle(STD_ERROR_HANDLE);
    // The limit leaves room for the two line-end bytes within a DWORD count.
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE || line.size() > MAXDWORD - 2) {
        return false;
    }
    std::string text;
    // An allocation failure must not escape a noexcept function, which would end the process.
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
        // A write that takes nothing counts as failure, or the loop would never end.
        if (!::WriteFile(stream, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr) ||
            put == 0) {
            return false;
        }
        rest.remove_prefix(put);
    }
    return true;
}

}  // namespace glyphgrid
