// The Windows file layer: handles whose share modes are the hold on a file.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "prefs/file_save.h"
#include "prefs/locked_file.h"
#include "prefs/system_error.h"
#include "text/utf16.h"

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
bool refusedByTheFolder(const std::error_code& error) noexcept {
    return error == win32Error(ERROR_ACCESS_DENIED) || error == win32Error(ERROR_WRITE_PROTECT);
}

// The save's steps on Windows. The old file is handle, which the share mode holds; for the
// rename that hold is let go and taken again on whichever file then has the name.
class Win32Save final : public SaveSteps {
  public:
    Win32Save(LockedFile::NativeHandle& handle, std::wstring target)
        : handle_(handle), target_(std::move(target)) {}
    ~Win32Save() { discardNewFile(); }
    Win32Save(const Win32Save&) = delete;
    Win32Save& operator=(const Win32Save&) = delete;

    std::error_code examine(OldFile& old) noexcept override {
        if (!::GetFileInformationByHandle(native(handle_), &info_)) {
            return win32Error();
        }
        old.exists = true;  // createForUpdate made it, empty, if it was missing
        return {};
    }

    std::error_code makeNewFile(bool& folderRefuses) noexcept override {
        std::error_code error;
        try {
            fresh_ = makeTemporary(target_, name_, error);
        } catch (const std::bad_alloc&) {
            return win32Error(ERROR_NOT_ENOUGH_MEMORY);
        }
        folderRefuses = refusedByTheFolder(error);
        return error;
    }

    // The file attributes (hidden, system, ...) that SetFileInformationByHandle sets; read-only
    // would lock ourselves out.
    std::error_code carryAttributes(bool& all) noexcept override {
        FILE_BASIC_INFO basic{};  // times of 0 stay as they are
        basic.FileAttributes =
            info_.dwFileAttributes &
            (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
             FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY);
        if (basic.FileAttributes == 0) {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        all = ::SetFileInformationByHandle(fresh_, FileBasicInfo, &basic, sizeof basic) != 0;
        return {};
    }

    std::error_code writeNewFile(std::string_view data) noexcept override {
        std::size_t written = 0;
        return writeAll(fresh_, data, written);
    }

    // Closed here too: opened without sharing, the new file could not be renamed while open.
    std::error_code flushNewFile() noexcept override {
        const bool flushed = ::FlushFileBuffers(fresh_) != 0;
        const DWORD cause = ::GetLastError();
        const bool closed = ::CloseHandle(std::exchange(fresh_, INVALID_HANDLE_VALUE)) != 0;
        if (!flushed || !closed) {
            return win32Error(flushed ? ::GetLastError() : cause);
        }
        return {};
    }

    std::error_code renameNewFile(bool& refusedButWritable) noexcept override {
        ::CloseHandle(native(std::exchange(handle_, LockedFile::kNoHandle)));
        const DWORD renamed = renameOver(name_.c_str(), target_.c_str());
        if (renamed == ERROR_SUCCESS) {
            return {};
        }
        std::error_code cause;
        if (heldByAReader(renamed)) {
            // Still held by a reader that shares no deletion, or by another instance that took
            // the old file as we let go of it: the file takes the text itself once we may write.
            HANDLE h = openForUpdateWaiting(target_.c_str(), OPEN_EXISTING, cause);
            if (h != INVALID_HANDLE_VALUE) {
                handle_ = held(h);
                refusedButWritable = true;
                return win32Error(renamed);
            }
        }
        holdAgain();
        return win32Error(renamed);
    }

    std::error_code adoptNewFile() noexcept override {
        name_.clear();
        holdAgain();
        return {};
    }

    void discardNewFile() noexcept override {
        if (fresh_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(std::exchange(fresh_, INVALID_HANDLE_VALUE));
        }
        if (!name_.empty()) {
            ::DeleteFileW(name_.c_str());
            name_.clear();
        }
    }

    std::error_code oldSize(std::uint64_t& size) noexcept override {
        LARGE_INTEGER old{};
        if (!::GetFileSizeEx(native(handle_), &old)) {
            return win32Error();
        }
        size = static_cast<std::uint64_t>(old.QuadPart);
        return {};
    }

    // Windows has no limit of its own on a file's size for a process.
    std::optional<std::uint64_t> fileSizeLimit() noexcept override { return std::nullopt; }
    std::error_code tooLarge() noexcept override { return win32Error(ERROR_FILE_TOO_LARGE); }
    std::error_code claimSpace(std::uint64_t) noexcept override { return {}; }

    std::error_code writeOldFile(std::string_view data, std::size_t& written) noexcept override {
        written = 0;
        if (data.size() > kChunk) {
            return win32Error(ERROR_FILE_TOO_LARGE);  // more than one write
        }
        if (::SetFilePointer(native(handle_), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
            return win32Error();
        }
        DWORD put = 0;
        const bool wrote = ::WriteFile(native(handle_), data.data(),
                                       static_cast<DWORD>(data.size()), &put, nullptr) != 0;
        written = put;
        if (!wrote) {
            return win32Error();
        }
        return put == data.size() ? std::error_code() : win32Error(ERROR_WRITE_FAULT);
    }

    std::error_code cutOldFile(std::uint64_t size) noexcept override {
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(size);
        if (!::SetFilePointerEx(native(handle_), end, nullptr, FILE_BEGIN) ||
            !::SetEndOfFile(native(handle_))) {
            return win32Error();
        }
        return {};
    }

    std::error_code flushOldFile() noexcept override {
        return ::FlushFileBuffers(native(handle_)) ? std::error_code() : win32Error();
    }

  private:
    // The hold again, on whichever file now has the name.
    void holdAgain() noexcept {
        std::error_code cause;
        HANDLE h = openRegular(target_.c_str(), kUpdate, kUpdateShare, OPEN_EXISTING, cause);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = held(h);
        }
    }

    LockedFile::NativeHandle& handle_;
    const std::wstring target_;
    BY_HANDLE_FILE_INFORMATION info_{};
    HANDLE fresh_ = INVALID_HANDLE_VALUE;
    std::wstring name_;
};

}  // namespace

std::wstring FilePath::wide() const {
    return glyphgrid::wide(utf8_);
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

std::error_code LockedFile::replace(std::string_view data) noexcept {
    if (!isOpen() || target_.empty()) {
        return win32Error(ERROR_INVALID_HANDLE);
    }
    try {
        Win32Save steps(handle_, target_.wide());
        return saveText(steps, data);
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
