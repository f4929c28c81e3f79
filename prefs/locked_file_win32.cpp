// The Windows file layer: handles whose share modes are the hold on a file.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <iterator>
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

// How long a save waits for another holder of the file (another instance saving), as on POSIX:
// ten instances saving at once need a few ms in all.
constexpr ULONGLONG kShareWait = 3000;  // ms

// The file at name, held for update, waiting up to kShareWait while another handle's share mode
// keeps us out (FileError::lockHeld when the wait ends); INVALID_HANDLE_VALUE and the cause in
// error on failure.
HANDLE openForUpdateWaiting(const wchar_t* name, DWORD disposition,
                            std::error_code& error) noexcept {
    const ULONGLONG end = ::GetTickCount64() + kShareWait;
    DWORD pause = 1;
    for (;;) {
        HANDLE h = openRegular(name, kUpdate, kUpdateShare, disposition, error);
        if (h != INVALID_HANDLE_VALUE || error != win32Error(ERROR_SHARING_VIOLATION)) {
            return h;
        }
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) {
            error = fileError(FileError::lockHeld);
            return INVALID_HANDLE_VALUE;
        }
        ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, end - now)));
        pause = std::min<DWORD>(pause * 2, 32);
    }
}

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

// The new file's name: "." and the file's name, this program's mark, six random characters, as
// on POSIX.
constexpr wchar_t kNameCharacters[] =
    L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kRandomLength = 6;

// Differs between processes, threads and calls; a clash only draws again.
unsigned long long randomSeed() noexcept {
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    return static_cast<unsigned long long>(counter.QuadPart) ^
           (static_cast<unsigned long long>(::GetCurrentProcessId()) << 40) ^
           (static_cast<unsigned long long>(::GetCurrentThreadId()) << 20);
}

// A new file beside target, named by us and made with CREATE_NEW, so that no other file is ever
// taken for it; hidden until it has the old file's attributes. INVALID_HANDLE_VALUE and the
// cause in error on failure.
HANDLE makeTemporary(const std::wstring& target, std::wstring& name, std::error_code& error) {
    const std::wstring folder = folderOf(target);
    const std::size_t cut = target.find_last_of(L"\\/:");
    std::wstring base = folder;
    if (folder == L".") {
        base.clear();  // the current folder: the bare name
    } else if (base.back() != L'\\' && base.back() != L'/' && base.back() != L':') {
        base += L'\\';
    }
    base += L'.';
    base += cut == std::wstring::npos ? target : target.substr(cut + 1);
    base += L".glgr-";
    unsigned long long mix = randomSeed();
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = base;
        for (int k = 0; k < kRandomLength; ++k) {
            // xorshift64
            mix ^= mix << 13;
            mix ^= mix >> 7;
            mix ^= mix << 17;
            name += kNameCharacters[mix % (std::size(kNameCharacters) - 1)];
        }
        HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            return h;
        }
        const DWORD cause = ::GetLastError();
        if (cause != ERROR_FILE_EXISTS && cause != ERROR_ALREADY_EXISTS) {
            error = win32Error(cause);
            return INVALID_HANDLE_VALUE;
        }
    }
    error = win32Error(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Why a new file could not be made beside the file: the folder takes none.
bool folderRefuses(const std::error_code& error) noexcept {
    return error == win32Error(ERROR_ACCESS_DENIED) || error == win32Error(ERROR_WRITE_PROTECT);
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
        HANDLE h = openForUpdateWaiting(path.wide().c_str(), OPEN_ALWAYS, error);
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
        std::wstring name;
        std::error_code error;
        HANDLE fresh = makeTemporary(target, name, error);
        if (fresh == INVALID_HANDLE_VALUE) {
            return folderRefuses(error) ? rewriteInPlace(native(handle_), data) : error;
        }
        BY_HANDLE_FILE_INFORMATION old{};
        if (!::GetFileInformationByHandle(native(handle_), &old)) {
            error = win32Error();
        }
        if (!error) {
            std::size_t written = 0;
            error = writeAll(fresh, data, written);
        }
        if (!error && !::FlushFileBuffers(fresh)) {
            error = win32Error();
        }
        if (!::CloseHandle(fresh) && !error) {
            error = win32Error();
        }
        // The old file's attributes (hidden, system, ...) go to the new one; where they cannot,
        // the old file takes the text itself.
        bool inPlace = false;
        if (!error) {
            // Those that SetFileAttributesW sets; read-only would lock ourselves out.
            const DWORD attributes = old.dwFileAttributes &
                                     (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY);
            inPlace = !::SetFileAttributesW(name.c_str(),
                                            attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
        }
        if (error || inPlace) {
            ::DeleteFileW(name.c_str());
            return inPlace ? rewriteInPlace(native(handle_), data) : error;
        }
        ::CloseHandle(native(release()));
        const DWORD renamed = renameOver(name.c_str(), target.c_str());
        if (renamed != ERROR_SUCCESS) {
            ::DeleteFileW(name.c_str());
        }
        std::error_code cause;
        if (renamed != ERROR_SUCCESS && heldByAReader(renamed)) {
            // Still held by a reader that shares no deletion, or by another instance that took
            // the old file as we let go of it: the file takes the text itself once we may write.
            HANDLE h = openForUpdateWaiting(target.c_str(), OPEN_EXISTING, cause);
            if (h != INVALID_HANDLE_VALUE) {
                handle_ = held(h);
                return rewriteInPlace(h, data);
            }
        }
        // The hold again, on whichever file now has the name.
        HANDLE h = openRegular(target.c_str(), kUpdate, kUpdateShare, OPEN_EXISTING, cause);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = held(h);
        }
        return renamed == ERROR_SUCCESS ? std::error_code() : win32Error(renamed);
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
