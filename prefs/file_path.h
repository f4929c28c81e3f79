// A file's name as text, in UTF-8: the file layer hands it to the system as it stands on POSIX
// and as UTF-16 on Windows. The name is not checked or normalised here; a name the system
// cannot take fails where the file is opened.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

namespace glyphgrid {

class FilePath {
  public:
    FilePath() = default;
    FilePath(const char* utf8) : utf8_(utf8) {}
    FilePath(std::string utf8) : utf8_(std::move(utf8)) {}
    FilePath(std::string_view utf8) : utf8_(utf8) {}
    // Any path that can spell itself in UTF-8, such as a std::filesystem::path.
    template <typename Path>
    requires requires(const Path& path) {
        { path.u8string() } -> std::same_as<std::u8string>;
    }
    FilePath(const Path& path) {
        const std::u8string text = path.u8string();
        utf8_.assign(text.begin(), text.end());
    }

    const std::string& utf8() const noexcept { return utf8_; }
    bool empty() const noexcept { return utf8_.empty(); }
#ifdef _WIN32
    // The name as the system's wide functions take it, in UTF-16; a byte that is no UTF-8
    // becomes U+FFFD. Throws std::bad_alloc. Defined by the Windows file layer.
    std::wstring wide() const;
#endif

  private:
    std::string utf8_;
};

}  // namespace glyphgrid
