// The POSIX file layer: descriptors, with flock for the hold on a file.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "prefs/locked_file.h"

namespace glyphgrid {
namespace {

namespace fs = std::filesystem;

int fdOf(LockedFile::NativeHandle handle) noexcept {
    return static_cast<int>(handle);
}

std::error_code errnoCode(int value = errno) noexcept {
    return {value, std::system_category()};
}

void closeFd(int fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
    }
}

// O_NONBLOCK so that a FIFO in the file's place cannot hang the open; it has no effect on
// regular files, the only kind accepted. st is the opened file's status.
int openRegular(const fs::path& path, int flags, struct stat& st, int& error) noexcept {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

bool lock(int fd, int operation) noexcept {
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// A save replaces the file by rename, so a lock taken on what was opened just before may sit on
// a file that no longer has the name. The lock counts only if the name still leads to the file
// held, whose status is held.
bool stillNamed(const struct stat& held, const fs::path& path) noexcept {
    struct stat named {};
    return ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Opens path with flags and takes an exclusive lock on the file that the name leads to.
int openLocked(const fs::path& path, int flags, int& error) noexcept {
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat held {};
        int fd = openRegular(path, flags, held, error);
        if (fd < 0) {
            return -1;
        }
        if (!lock(fd, LOCK_EX)) {
            error = errno;
            ::close(fd);
            return -1;
        }
        if (stillNamed(held, path)) {
            return fd;
        }
        ::close(fd);  // replaced meanwhile: go for the new file
    }
    error = EWOULDBLOCK;
    return -1;
}

// The name whose file a save replaces: path with symbolic links in its last part followed,
// as far as they lead (a dangling link gives the path it names).
fs::path resolveLinks(fs::path path, int& error) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::error_code ec;
        fs::path link = fs::read_symlink(path, ec);
        if (ec) {
            error = ec.value();
            return {};
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    error = ELOOP;
    return {};
}

LockedFile::NativeHandle openForUpdateAt(const fs::path& path, int flags, fs::path& target,
                                         int& error) {
    target = resolveLinks(path, error);
    if (target.empty()) {
        return LockedFile::kNoHandle;
    }
    return openLocked(path, flags, error);  // -1 is kNoHandle
}

std::error_code writeAll(int fd, std::string_view data, std::size_t& written) noexcept {
    written = 0;
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errnoCode();
        }
        if (n == 0) {
            return errnoCode(EIO);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        written += static_cast<std::size_t>(n);
    }
    return {};
}

// Beyond RLIMIT_FSIZE a write raises SIGXFSZ, which by default ends the process in the middle
// of the save. The signal goes to the whole process, so blocking it on this thread would not
// do: while saving, a default disposition becomes "ignore", and the write fails with EFBIG.
// A handler that the program installed is left alone.
class FileSizeSignalIgnored {
  public:
    FileSizeSignalIgnored() noexcept {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        changed_ = ::sigaction(SIGXFSZ, nullptr, &previous_) == 0 &&
                   previous_.sa_handler == SIG_DFL && ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
    }
    ~FileSizeSignalIgnored() {
        if (changed_) {
            ::sigaction(SIGXFSZ, &previous_, nullptr);
        }
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

  private:
    struct sigaction previous_ {};
    bool changed_ = false;
};

// The old file's mode, and its owner and group as far as the process may give them away.
std::error_code copyOwnerAndMode(int from, int to) noexcept {
    struct stat st {};
    if (::fstat(from, &st) != 0) {
        return errnoCode();
    }
    if (::fchown(to, st.st_uid, st.st_gid) != 0) {
        (void)::fchown(to, static_cast<uid_t>(-1), st.st_gid);  // a group of ours, maybe
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(to, st.st_mode & 07777) != 0) {
        return errnoCode();
    }
    return {};
}

// The fallback of a directory that takes no new file: the old file takes the text itself.
// Its space is claimed first, so that a full disk fails before any byte changes; the size
// that claim gave the file is taken back if not a byte got written.
std::error_code rewriteInPlace(int fd, std::string_view data) noexcept {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return errnoCode();
    }
    const auto size = static_cast<off_t>(data.size());
    if (size > st.st_size) {
        int rc = ::posix_fallocate(fd, 0, size);
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
            return errnoCode(rc);
        }
    }
    std::size_t written = 0;
    std::error_code error;
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        error = errnoCode();
    } else {
        error = writeAll(fd, data, written);
    }
    if (error) {
        if (written == 0) {
            (void)::ftruncate(fd, st.st_size);
        }
        return error;
    }
    if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0) {
        return errnoCode();
    }
    return {};
}

// A new file in dir, its name unique, open for writing; -1 and errno on failure.
int makeTemporary(const fs::path& target, std::string& name) {
    fs::path dir = target.parent_path();
    // Appended rather than "." + ..., which GCC 12 takes for an overlapping copy (-Wrestrict).
    std::string leaf = ".";
    leaf += target.filename().string();
    leaf += ".XXXXXX";
    name = (dir.empty() ? fs::path(".") : dir) / leaf;
    return ::mkostemp(name.data(), O_CLOEXEC);
}

std::error_code syncDirectory(const fs::path& target) noexcept {
    fs::path dir = target.parent_path();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errnoCode();
    }
    int rc = ::fsync(fd);
    int error = errno;
    ::close(fd);
    // Some file systems cannot sync a directory at all; the rename is then as safe as it gets.
    return rc == 0 || error == EINVAL ? std::error_code() : errnoCode(error);
}

}  // namespace

LockedFile LockedFile::openForUpdate(const fs::path& path) {
    fs::path target;
    int error = 0;
    NativeHandle handle = openForUpdateAt(path, O_RDWR, target, error);
    return handle == kNoHandle ? LockedFile() : LockedFile(handle, std::move(target));
}

LockedFile LockedFile::openForReading(const fs::path& path) {
    int error = 0;
    struct stat st {};
    int fd = openRegular(path, O_RDONLY, st, error);
    if (fd >= 0) {
        lock(fd, LOCK_SH);  // best effort: a holder for update leaves us reading unlocked
    }
    return LockedFile(fd, {});  // -1 is kNoHandle
}

LockedFile LockedFile::createForUpdate(const fs::path& path, std::error_code& error) {
    error.clear();
    try {
        fs::path target;
        int cause = 0;
        NativeHandle handle = openForUpdateAt(path, O_RDWR | O_CREAT, target, cause);
        if (handle != kNoHandle) {
            return LockedFile(handle, std::move(target));
        }
        error = errnoCode(cause);
    } catch (const std::bad_alloc&) {
        error = errnoCode(ENOMEM);
    }
    return LockedFile();
}

std::optional<std::uint64_t> LockedFile::size() const noexcept {
    struct stat st {};
    if (!isOpen() || ::fstat(fdOf(handle_), &st) != 0 || st.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t LockedFile::read(std::span<char> buffer) noexcept {
    std::size_t done = 0;
    while (isOpen() && done < buffer.size()) {
        ssize_t n = ::read(fdOf(handle_), buffer.data() + done, buffer.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool LockedFile::rewind() noexcept {
    return isOpen() && ::lseek(fdOf(handle_), 0, SEEK_SET) == 0;
}

std::error_code LockedFile::replace(std::string_view data) noexcept {
    if (!isOpen() || target_.empty()) {
        return errnoCode(EBADF);
    }
    const int old = fdOf(handle_);
    FileSizeSignalIgnored fileSizeSignal;
    std::string name;
    int fd = -1;
    try {
        fd = makeTemporary(target_, name);
    } catch (const std::bad_alloc&) {
        return errnoCode(ENOMEM);
    }
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS) {
            return rewriteInPlace(old, data);
        }
        return errnoCode(error);
    }
    // Locked before it has the name, so that the name never leads to an unlocked file.
    std::error_code error;
    if (!lock(fd, LOCK_EX)) {
        error = errnoCode();
    }
    if (!error) {
        error = copyOwnerAndMode(old, fd);
    }
    if (!error) {
        std::size_t written = 0;
        error = writeAll(fd, data, written);
    }
    if (!error && ::fsync(fd) != 0) {
        error = errnoCode();
    }
    if (!error && ::rename(name.c_str(), target_.c_str()) != 0) {
        error = errnoCode();
    }
    if (error) {
        ::unlink(name.c_str());
        ::close(fd);
        return error;
    }
    ::close(old);
    handle_ = fd;
    return syncDirectory(target_);
}

void LockedFile::close() noexcept {
    if (isOpen()) {
        closeFd(fdOf(handle_));  // releases the flock with the last descriptor of the open file
        handle_ = kNoHandle;
    }
    target_.clear();
}

}  // namespace glyphgrid
