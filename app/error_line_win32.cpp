/*
 * Gives the Windows versions of the full path text and the error line. Paths are resolved as
 * UTF-16 and converted to UTF-8 at the end; the line is written as the bytes it was given, ended
 * by a carriage return and line feed.
 */
#include <windows.h>

#include <string>

#include "app/error_line.h"

namespace glyphgrid {

std::string fullPathText(const FilePath& path) {
    // GetFullPathNameW rather than std::filesystem::absolute, which brings every file operation
    // of the library into the program; and no std::codecvt for the UTF-8 either.
    const std::wstring name = path.wide();
    std::wstring full(MAX_PATH, L'\0');
    DWORD length =
        ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success the length leaves out the terminating zero; when the buffer is too small it
    // includes it. A 300-character path first returns 301, and the second call then returns 300,
    // which is below the new size.
    if (length >= full.size()) {
        full.resize(length);
        length =
            ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // Zero means the call failed.
    if (length == 0 || length >= full.size()) {
        return path.utf8();
    }
    full.resize(length);
    const int wide = static_cast<int>(full.size());
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, full.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, full.data(), wide, text.data(), size, nullptr, nullptr);
    }
    return text;
}

bool writeErrorLine(std::string_view line) noexcept {
    HANDLE stream = ::GetStdHandle(STD_ERROR_HANDLE);
    // The limit leaves room for the two line-end bytes, so the whole size fits the DWORD that
    // WriteFile takes.
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE || line.size() > MAXDWORD - 2) {
        return false;
    }
    std::string text;
    // The function is noexcept, so a failed allocation leaving it would end the process.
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
        // A write may take only part of the text. One that takes nothing counts as a failure, or
        // the loop might never end.
        if (!::WriteFile(stream, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr) ||
            put == 0) {
            return false;
        }
        rest.remove_prefix(put);
    }
    return true;
}

}  // namespace glyphgrid
