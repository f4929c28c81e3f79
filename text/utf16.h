// UTF-8 and UTF-16 one into the other: the program's texts and names are UTF-8, the Windows
// API's wide ones UTF-16. Nothing is dropped: a malformed UTF-8 sequence (each maximal part of
// one) and a UTF-16 surrogate without its pair become U+FFFD. Plain C++; each throws
// std::bad_alloc.
#pragma once

#include <string>
#include <string_view>

namespace glyphgrid {

std::u16string utf16From(std::string_view utf8);
std::string utf8From(std::u16string_view utf16);

#ifdef _WIN32
// The same for the Windows API's wchar_t, a UTF-16 code unit there.
std::wstring wide(std::string_view utf8);
std::string utf8From(std::wstring_view utf16);
#endif

}  // namespace glyphgrid
