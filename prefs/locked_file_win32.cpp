// The Windows file layer: handles whose share modes are the hold on a file.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <new>
#include <string>

#include "prefs/locked_file.h"
#include "prefs/system_error.h"

namespace glyphgrid {
namespace {

// INVALID_HANDLE_VALUE is -1, the same as kNoHandle.
HANDLE native(LockedFile::NativeHandle handle) noexcept {
    return reinterpret_cast<HANDLE>(handle);
}

LockedFile::NativeHandle held(HANDLE handle) noexcept {
    return reinterpret_cast<LockedFile::NativeHandle>(handle);
}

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
        std::string text;
        if (length > 0) {
            const int size = ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length),
                                                   nullptr, 0, nullptr, nullptr);
            text.resize(static_cast<std::size_t>(std::max(size, 0)));
            ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size,
                                  nullptr, nullptr);
        }
        ::LocalFree(buffer);
        // Some texts run over several lines; the cause stays one.
        std::replace_if(
            text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        while (!text.empty() && (text.back() == ' ' || text.back() == '.')) {
            text.pop_back();
        }
        return text.empty() ? "error " + std::to_string(code) : text;
    }
};

std::error_code win32Error(DWORD code = ::GetLastError()) noexcept {
    return systemError(static_cast<int>(code));
}

// A regular file only: a directory fails the open already (no backup semantics), and a device
// or pipe in the file's place is turned away by its type.
HANDLE openRegular(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                   std::error_code& error) noexcept {
    HANDLE h =
        ::CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = win32Error();
        return INVALID_HANDLE_VALUE;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        error = fileError(FileError::notRegularFile);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// Others may read while we may write: FILE_SHARE_READ is the whole hold.
constexpr DWORD kUpdate = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kUpdateShare = FILE_SHARE_READ;

// The most one ReadFile or WriteFile call moves.
constexpr std::size_t kChunk = std::numeric_limits<DWORD>::max();

std::error_code writeAll(HANDLE h, std::string_view data, std::size_t& written) noexcept {
    written = 0;
    while (!data.empty()) {
        const auto want = static_cast<DWORD>(std::min(data.size(), kChunk));
        DWORD put = 0;
        if (!::WriteFile(h, data.data(), want, &put, nullptr)) {
            return win32Error();
        }
        if (put == 0) {
            return win32Error(ERROR_WRITE_FAULT);
        }
        data.remove_prefix(put);
        written += put;
    }
    return {};
}

// A failure of an in-place rewrite once its write has begun: the file may hold part of the text.
std::error_code partlyWritten(DWORD code = ::GetLastError()) noexcept {
    return {static_cast<int>(code), partlyWrittenCategory()};
}

// The most line ends an in-place rewrite writes over an old tail (see rewriteInPlace).
constexpr LONGLONG kMaxFill = 1 << 20;

// Where no new file can take the name, the old file takes the text itself: one write of the
// text from the start, filled out with line ends to the old length (so that until the cut the
// old tail reads as blank lines, not as settings), then the cut, then the flush. Nothing is
// changed before that write; a failure from it on may leave part of the text.
std::error_code rewriteInPlace(HANDLE h, std::string_view data) noexcept {
    LARGE_INTEGER oldSize{};
    if (!::GetFileSizeEx(h, &oldSize)) {
        return win32Error();
    }
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(data.size());
    std::string filled;
    if (oldSize.QuadPart > size.QuadPart && oldSize.QuadPart - size.QuadPart <= kMaxFill) {
        try {
            filled.reserve(static_cast<std::size_t>(oldSize.QuadPart));
            filled.append(data);
            filled.append(static_cast<std::size_t>(oldSize.QuadPart - size.QuadPart), '\n');
            data = filled;
        } catch (const std::bad_alloc&) {
            // The text alone, then: a crash before the cut leaves the old tail behind it.
        }
    }
    if (data.size() > kChunk) {
        return win32Error(ERROR_FILE_TOO_LARGE);  // more than one write
    }
    if (::SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        return win32Error();
    }
    DWORD put = 0;
    if (!::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr)) {
        const DWORD cause = ::GetLastError();
        return put == 0 ? win32Error(cause) : partlyWritten(cause);
    }
    if (put != data.size()) {
        return partlyWritten(ERROR_WRITE_FAULT);
    }
    if (!::SetFilePointerEx(h, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(h) ||
        !::FlushFileBuffers(h)) {
        return partlyWritten();
    }
    return {};
}

// A reader that opened the file without FILE_SHARE_DELETE (an indexer, a virus scanner, a sync
// client, each for a moment) keeps the name from being renamed over.
bool heldByAReader(DWORD cause) noexcept {
    return cause == ERROR_ACCESS_DENIED || cause == ERROR_SHARING_VIOLATION;
}

// How long a rename over a name that such a reader holds is tried again.
constexpr int kRenameTries = 20;
constexpr DWORD kRenamePause = 50;  // ms

DWORD renameOver(const wchar_t* from, const wchar_t* to) noexcept {
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return ERROR_SUCCESS;
        }
        const DWORD cause = ::GetLastError();
        if (!heldByAReader(cause) || attempt == kRenameTries) {
            return cause;
        }
        ::Sleep(kRenamePause);
    }
}

// The folder a new file beside target goes into: target up to its last separator, which is
// kept where it is the root (C:\ or \); the drive's current folder for C:name; else the
// current folder.
std::wstring folderOf(const std::wstring& target) {
    const std::size_t slash = target.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return target.size() >= 2 && target[1] == L':' ? target.substr(0, 2) : L".";
    }
    const bool root = slash == 0 || (slash == 2 && target[1] == L':');
    return target.substr(0, root ? slash + 1 : slash);
}

}  // namespace

std::wstring FilePath::wide() const {
    if (utf8_.empty()) {
        return {};
    }
    const int size = static_cast<int>(std::min<std::size_t>(utf8_.size(), INT_MAX));
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8_.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8_.data(), size, text.data(), length);
    return text;
}

const std::error_category& systemCategory() noexcept {
    static const Win32Category category;
    return category;
}

LockedFile LockedFile::openForUpdate(const FilePath& path) {
    std::error_code error;
    HANDLE h = openRegular(path.wide().c_str(), kUpdate, kUpdateShare, OPEN_EXISTING, error);
    return h == INVALID_HANDLE_VALUE ? LockedFile() : LockedFile(held(h), path);
}

// Sharing read only keeps writers out while we read; a file someone already holds for writing
// refuses that, and opens only when we share writing too.
LockedFile LockedFile::openForReading(const FilePath& path, std::error_code& error) {
    error.clear();
    const std::wstring name = path.wide();
    HANDLE h = openRegular(name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, error);
    if (h == INVALID_HANDLE_VALUE) {
        h = openRegular(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        OPEN_EXISTING, error);
    }
    // A directory refuses the open as access denied; it is no file that could not be read.
    if (h == INVALID_HANDLE_VALUE && error == win32Error(ERROR_ACCESS_DENIED)) {
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = fileError(FileError::notRegularFile);
        }
    }
    return LockedFile(held(h), {});
}

bool LockedFile::foundButUnreadable(const std::error_code& cause) noexcept {
    if (!cause || isFileError(cause) || cause.category() != systemCategory()) {
        return false;
    }
    switch (static_cast<DWORD>(cause.value())) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_FILENAME_EXCED_RANGE:
            return false;
        default:
            return true;
    }
}

LockedFile LockedFile::createForUpdate(const FilePath& path, std::error_code& error) {
    error.clear();
    try {
        HANDLE h = openRegular(path.wide().c_str(), kUpdate, kUpdateShare, OPEN_ALWAYS, error);
        if (h != INVALID_HANDLE_VALUE) {
            return LockedFile(held(h), path);
        }
    } catch (const std::bad_alloc&) {
        error = win32Error(ERROR_NOT_ENOUGH_MEMORY);
    }
    return LockedFile();
}

std::optional<std::uint64_t> LockedFile::size() const noexcept {
    LARGE_INTEGER size{};
    if (!isOpen() || !::GetFileSizeEx(native(handle_), &size) || size.QuadPart < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t LockedFile::read(std::span<char> buffer) noexcept {
    std::size_t done = 0;
    while (isOpen() && done < buffer.size()) {
        const auto want = static_cast<DWORD>(std::min(buffer.size() - done, kChunk));
        DWORD got = 0;
        if (!::ReadFile(native(handle_), buffer.data() + done, want, &got, nullptr) || got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

bool LockedFile::rewind() noexcept {
    return isOpen() &&
           ::SetFilePointer(native(handle_), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

// The share mode that holds the old file also keeps it from being renamed over, so the hold is
// let go just for the rename and taken again on the new file right after. A writer that gets
// in between makes the rename fail, and the old file stays as it was.
std::error_code LockedFile::replace(std::string_view data) noexcept {
    if (!isOpen() || target_.empty()) {
        return win32Error(ERROR_INVALID_HANDLE);
    }
    try {
        const std::wstring target = target_.wide();
        wchar_t name[MAX_PATH];
        // Creates the new file, empty and uniquely named, beside the old one.
        if (::GetTempFileNameW(folderOf(target).c_str(), L"ggr", 0, name) == 0) {
            const DWORD cause = ::GetLastError();
            if (cause == ERROR_ACCESS_DENIED || cause == ERROR_WRITE_PROTECT) {
                return rewriteInPlace(native(handle_), data);
            }
            return win32Error(cause);
        }
        BY_HANDLE_FILE_INFORMATION old{};
        const bool haveOld = ::GetFileInformationByHandle(native(handle_), &old);
        std::error_code error;
        HANDLE fresh = openRegular(name, GENERIC_WRITE, 0, TRUNCATE_EXISTING, error);
        if (fresh != INVALID_HANDLE_VALUE) {
            std::size_t written = 0;
            error = writeAll(fresh, data, written);
            if (!error && !::FlushFileBuffers(fresh)) {
                error = win32Error();
            }
            ::CloseHandle(fresh);
        }
        // The old file's attributes (hidden, system, ...) go to the new one.
        if (!error && haveOld) {
            ::SetFileAttributesW(name, old.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if (error) {
            ::DeleteFileW(name);
            return error;
        }
        ::CloseHandle(native(release()));
        const DWORD renamed = renameOver(name, target.c_str());
        if (renamed != ERROR_SUCCESS && heldByAReader(renamed)) {
            // Still held: the file takes the text itself, if it lets us write.
            std::error_code cause;
            HANDLE h = openRegular(target.c_str(), kUpdate, kUpdateShare, OPEN_EXISTING, cause);
            if (h != INVALID_HANDLE_VALUE) {
                ::DeleteFileW(name);
                handle_ = held(h);
                return rewriteInPlace(h, data);
            }
        }
        if (renamed != ERROR_SUCCESS) {
            error = win32Error(renamed);
            ::DeleteFileW(name);
        }
        // The hold again, on whichever file now has the name.
        std::error_code cause;
        HANDLE h = openRegular(target.c_str(), kUpdate, kUpdateShare, OPEN_EXISTING, cause);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = held(h);
        }
        return error;
    } catch (const std::bad_alloc&) {
        return win32Error(ERROR_NOT_ENOUGH_MEMORY);
    }
}

void LockedFile::close() noexcept {
    if (isOpen()) {
        ::CloseHandle(native(release()));
    }
    target_ = {};
}

}  // namespace glyphgrid
