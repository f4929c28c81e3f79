// file_holder PATH SHARE [MS]: another program that has the file open, as indexers, virus
// scanners and sync clients do: opens PATH for reading with the share mode SHARE (the
// FILE_SHARE_* bits, in decimal), writes "1" to stdout once it holds it ("0" if it cannot), then
// keeps it for MS milliseconds (a minute without MS), or until it is ended.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) {
        return 2;
    }
    const DWORD hold = argc == 4 ? static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) : 60000;
    const auto share = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    const char held = file != INVALID_HANDLE_VALUE ? '1' : '0';
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), &held, 1, &written, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    ::Sleep(hold);
    ::CloseHandle(file);
    return 0;
}
