// box_text TITLE: prints, as UTF-8 with one line each, the texts of the static controls of the
// visible top-level window titled TITLE, a message box's text among them; exits 1 when no such
// window exists. box_text --system-message CODE: prints the system's text for an error code in
// the user's language, as FormatMessageW gives it. For the tests under Wine, which compare the
// text a box shows with what stderr says, in any language.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

void print(const std::wstring& line) {
    const std::string bytes = utf8(line) + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                &written, nullptr);
}

BOOL CALLBACK addStatic(HWND child, LPARAM lParam) {
    wchar_t className[64] = {};
    ::GetClassNameW(child, className, 64);
    if (::lstrcmpiW(className, L"Static") == 0) {
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(child)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            ::GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
        if (!text.empty()) {
            reinterpret_cast<std::vector<std::wstring>*>(lParam)->push_back(text);
        }
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--system-message") {
        wchar_t* buffer = nullptr;
        const DWORD length =
            ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)), 0,
                             reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        print(std::wstring(buffer != nullptr ? buffer : L"", length));
        ::LocalFree(buffer);
        return length > 0 ? 0 : 1;
    }
    if (argc != 2) {
        return 2;
    }
    HWND box = ::FindWindowW(nullptr, argv[1]);
    if (box == nullptr || !::IsWindowVisible(box)) {
        return 1;
    }
    std::vector<std::wstring> texts;
    ::EnumChildWindows(box, addStatic, reinterpret_cast<LPARAM>(&texts));
    for (const std::wstring& text : texts) {
        print(text);
    }
    return 0;
}
