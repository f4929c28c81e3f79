#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "prefs/system_error.h"
#include "text/utf16.h"

namespace glyphgrid {
namespace {

struct LocalFreer {
    void operator()(wchar_t* buffer) const noexcept { ::LocalFree(buffer); }
};

// Windows error codes, with the system's own texts: asked for in UTF-16, so that they come in
// the user's language whatever the ANSI code page, and turned into UTF-8 here, once.
class Win32Category final : public std::error_category {
  public:
    const char* name() const noexcept override { return "win32"; }
    std::string message(int code) const override {
        wchar_t* buffer = nullptr;
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        // Freed also when the conversion throws.
        const std::unique_ptr<wchar_t, LocalFreer> owned(buffer);
        std::string text = length > 0 ? utf8From(std::wstring_view(buffer, length)) : std::string();
        // Some texts run over several lines; the cause stays one.
        std::replace_if(
            text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        while (!text.empty() && (text.back() == ' ' || text.back() == '.')) {
            text.pop_back();
        }
        return text.empty() ? "error " + std::to_string(code) : text;
    }
};

}  // namespace

const std::error_category& systemCategory() noexcept {
    static const Win32Category category;
    return category;
}

}  // namespace glyphgrid
