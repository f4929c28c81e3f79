// The POSIX file layer: descriptors, with flock for the hold on a file.
#include "prefs/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace glyphgrid {
namespace {

// O_NONBLOCK so that a FIFO in the file's place cannot hang the open; it has no effect on
// regular files, the only kind accepted.
int openRegular(const std::filesystem::path& path, int flags) noexcept {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool lock(int fd, int operation) noexcept {
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

int fdOf(LockedFile::NativeHandle handle) noexcept {
    return static_cast<int>(handle);
}

}  // namespace

LockedFile LockedFile::openForUpdate(const std::filesystem::path& path) {
    int fd = openRegular(path, O_RDWR);
    if (fd >= 0 && !lock(fd, LOCK_EX)) {
        ::close(fd);
        fd = -1;
    }
    return LockedFile(fd);  // -1 is kNoHandle
}

LockedFile LockedFile::openForReading(const std::filesystem::path& path) {
    int fd = openRegular(path, O_RDONLY);
    if (fd >= 0) {
        lock(fd, LOCK_SH);  // best effort: a holder for update leaves us reading unlocked
    }
    return LockedFile(fd);  // -1 is kNoHandle
}

LockedFile LockedFile::createForUpdate(const std::filesystem::path& path) {
    // No O_TRUNC: the lock must be ours before anything is cut.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return LockedFile();
    }
    if (!lock(fd, LOCK_EX) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return LockedFile();
    }
    return LockedFile(fd);  // -1 is kNoHandle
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

void LockedFile::write(std::string_view data) noexcept {
    while (isOpen() && !data.empty()) {
        ssize_t n = ::write(fdOf(handle_), data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool LockedFile::truncateHere() noexcept {
    if (!isOpen()) {
        return false;
    }
    off_t here = ::lseek(fdOf(handle_), 0, SEEK_CUR);
    return here >= 0 && ::ftruncate(fdOf(handle_), here) == 0;
}

void LockedFile::close() noexcept {
    if (isOpen()) {
        ::close(fdOf(handle_));  // releases the flock with the last descriptor of the open file
        handle_ = kNoHandle;
    }
}

}  // namespace glyphgrid
