// The Linux file layer: descriptors, with flock for the hold on a file; fallocate, O_PATH,
// getrandom and the Linux extended-attribute calls make it Linux rather than POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "prefs/default_signal_ignored_posix.h"
#include "prefs/file_save.h"
#include "prefs/locked_file.h"
#include "prefs/system_error.h"

namespace glyphgrid {
namespace {

namespace fs = std::filesystem;

// How long a save waits for another holder: ten instances saving at once need a few ms in all.
constexpr std::chrono::milliseconds kLockWait{3000};
// Attempts of an open that does not wait, each after the file was replaced under it.
constexpr int kQuickAttempts = 8;

int fdOf(LockedFile::NativeHandle handle) noexcept {
    return static_cast<int>(handle);
}

std::error_code errnoCode(int value = errno) noexcept {
    return systemError(value);
}

void closeFd(int fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
    }
}

bool sameFile(const struct stat& a, const struct stat& b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

fs::path directoryOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// O_NONBLOCK so that a FIFO in the file's place cannot hang the open; it has no effect on
// regular files, the only kind accepted. path has its links resolved already: O_NOFOLLOW keeps
// a link put in its place since from being followed unchecked. st is the opened file's status.
int openRegular(const fs::path& path, int flags, struct stat& st, std::error_code& error) noexcept {
    // The mode is unused without O_CREAT; given, the call is open() itself under fortify.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
    if (fd < 0) {
        error = errnoCode();
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        error = errnoCode();
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? errnoCode(EISDIR) : fileError(FileError::notRegularFile);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// The end of a wait for a lock; a deadline of now does not wait at all.
class Deadline {
  public:
    using Clock = std::chrono::steady_clock;
    explicit Deadline(std::chrono::milliseconds wait) noexcept : end_(Clock::now() + wait) {}
    bool waits() const noexcept { return Clock::now() < end_; }
    // Sleeps a little, longer each time up to 32 ms, never past the end.
    void pause() noexcept {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end_ - Clock::now());
        const auto nap = std::min<std::chrono::nanoseconds>(pause_, left);
        if (nap.count() > 0) {
            struct timespec ts {};
            ts.tv_sec = static_cast<time_t>(nap.count() / 1000000000);
            ts.tv_nsec = static_cast<long>(nap.count() % 1000000000);
            while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
            }
        }
        pause_ = std::min<std::chrono::nanoseconds>(pause_ * 2, std::chrono::milliseconds(32));
    }

  private:
    Clock::time_point end_;
    std::chrono::nanoseconds pause_ = std::chrono::milliseconds(1);
};

// flock until it succeeds, fails for another reason than a holder, or the deadline passes;
// errno is EWOULDBLOCK then.
bool lock(int fd, int operation, Deadline& deadline) noexcept {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || !deadline.waits()) {
            return false;
        }
        deadline.pause();
    }
}

bool lockNow(int fd, int operation) noexcept {
    Deadline now(std::chrono::milliseconds(0));
    return lock(fd, operation, now);
}

// A save replaces the file by rename, so a lock taken on what was opened just before may sit on
// a file that no longer has the name. The lock counts only if the name still leads to the file
// held, whose status is held.
bool stillNamed(const struct stat& held, const fs::path& path) noexcept {
    struct stat named {};
    return ::lstat(path.c_str(), &named) == 0 && sameFile(held, named);
}

// Opens path with flags and takes an exclusive lock on the file that the name leads to,
// waiting for it until the deadline (FileError::lockHeld then).
int openLocked(const fs::path& path, int flags, Deadline& deadline,
               std::error_code& error) noexcept {
    for (int attempt = 0; attempt < kQuickAttempts || deadline.waits(); ++attempt) {
        struct stat held {};
        int fd = openRegular(path, flags, held, error);
        if (fd < 0) {
            return -1;
        }
        if (!lock(fd, LOCK_EX, deadline)) {
            error = errno == EWOULDBLOCK ? fileError(FileError::lockHeld) : errnoCode();
            ::close(fd);
            return -1;
        }
        if (stillNamed(held, path)) {
            return fd;
        }
        ::close(fd);  // replaced meanwhile: go for the new file
    }
    error = fileError(FileError::lockHeld);
    return -1;
}

// Whether a link may be followed: it belongs to the runner or to root, or no one else can
// write the folder it lies in, so no one else can have put it there (the rule the kernel's
// protected symlinks apply to sticky folders, here for every folder others can write).
std::error_code mayFollow(const fs::path& link, const struct stat& linkStatus) {
    const uid_t runner = ::geteuid();
    if (linkStatus.st_uid == runner || linkStatus.st_uid == 0) {
        return {};
    }
    struct stat folder {};
    if (::stat(directoryOf(link).c_str(), &folder) != 0) {
        return errnoCode();
    }
    const bool othersWrite = (folder.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) != 0 ||
                             (folder.st_uid != runner && folder.st_uid != 0);
    if (!othersWrite) {
        return {};
    }
    std::error_code unknown;
    const fs::path shown = fs::absolute(link, unknown);
    return refusedLinkError((unknown ? link : shown).string());
}

// The name whose file a save replaces: path with symbolic links in its last part followed,
// as far as they lead (a dangling link gives the path it names), each link only as mayFollow
// allows. Empty and the cause in error on failure.
fs::path resolveLinks(fs::path path, std::error_code& error) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        error = mayFollow(path, st);
        if (error) {
            return {};
        }
        fs::path link = fs::read_symlink(path, error);
        if (error) {
            error = errnoCode(error.value());
            return {};
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    error = errnoCode(ELOOP);
    return {};
}

// The hold on a directory while the file to be created in it has no name yet: the directory,
// locked, so that other savers of a missing file wait as they would for the file. Where it
// cannot be locked at all (a file system without flock on directories) the save goes on
// unheld, which still gives every reader one whole version. -1 and error on failure.
int holdDirectory(const fs::path& dir, Deadline& deadline, std::error_code& error) noexcept {
    // A directory that would refuse the file fails the create now, not only the save.
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = errnoCode();
        return -1;
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);  // not readable: unheld
    }
    if (fd < 0) {
        error = errnoCode();
        return -1;
    }
    if (!lock(fd, LOCK_EX, deadline) && errno == EWOULDBLOCK) {
        error = fileError(FileError::lockHeld);
        ::close(fd);
        return -1;
    }
    return fd;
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

// What a new file could not take over from the old one, so that the old one must be rewritten
// in place instead; or the cause of a failure.
struct Carried {
    bool all = true;
    std::error_code error;
};

// The old file's owner and group, which only a privileged process may give a new file it made.
Carried carryOwner(const struct stat& old, int to) noexcept {
    struct stat st {};
    if (::fstat(to, &st) != 0) {
        return {true, errnoCode()};
    }
    if (st.st_uid == old.st_uid && st.st_gid == old.st_gid) {
        return {};
    }
    return {::fchown(to, old.st_uid, old.st_gid) == 0, {}};
}

// The names of a file's extended attributes, each ended by a zero byte; empty where the file
// system has none.
std::error_code attributeNames(int fd, std::string& names) {
    for (;;) {
        ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            names.clear();
            return errno == ENOTSUP ? std::error_code() : errnoCode();
        }
        names.resize(static_cast<std::size_t>(size));
        size = ::flistxattr(fd, names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<std::size_t>(size));
            return {};
        }
        if (errno != ERANGE) {  // grew meanwhile: ask again
            return errnoCode();
        }
    }
}

std::vector<std::string> split(const std::string& names) {
    std::vector<std::string> list;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = names.find('\0', at);
        list.emplace_back(names, at, end - at);
        at = end == std::string::npos ? names.size() : end + 1;
    }
    return list;
}

// security.* (SELinux, capabilities) and trusted.* take privilege to set; a new file gets its
// own label from the system, so where we may not set them, the save goes on without.
bool privileged(const std::string& name) {
    return name.starts_with("security.") || name.starts_with("trusted.");
}

// The old file's extended attributes, POSIX ACLs (system.posix_acl_access) among them, on the
// new one, which keeps none but those: not an ACL inherited from the directory either.
Carried carryAttributes(int from, int to) noexcept {
    try {
        std::string names;
        if (auto error = attributeNames(from, names)) {
            return {true, error};
        }
        const std::vector<std::string> old = split(names);
        std::string value;
        for (const std::string& name : old) {
            ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
            if (size >= 0) {
                value.resize(static_cast<std::size_t>(size));
                size = ::fgetxattr(from, name.c_str(), value.data(), value.size());
            }
            if (size < 0) {
                return {true, errnoCode()};
            }
            value.resize(static_cast<std::size_t>(size));
            if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 &&
                !privileged(name)) {
                return {false, {}};
            }
        }
        if (auto error = attributeNames(to, names)) {
            return {true, error};
        }
        for (const std::string& name : split(names)) {
            if (std::find(old.begin(), old.end(), name) == old.end() &&
                ::fremovexattr(to, name.c_str()) != 0 && !privileged(name)) {
                return {false, {}};
            }
        }
        return {};
    } catch (const std::bad_alloc&) {
        return {true, errnoCode(ENOMEM)};
    }
}

// The old file's mode, its owner and group, ACL and extended attributes on the new file.
Carried carryOver(const struct stat& old, int from, int to) noexcept {
    Carried carried = carryOwner(old, to);
    if (carried.all && !carried.error) {
        carried = carryAttributes(from, to);
    }
    // After the owner: a change of owner clears the set-id bits.
    if (carried.all && !carried.error && ::fchmod(to, old.st_mode & 07777) != 0) {
        carried.error = errnoCode();
    }
    return carried;
}

// The new file's name: "." and the file's name, this program's mark, six random characters.
// The mark keeps the cleaner off the temporary files of other programs that save the same file
// (".thesis.txt.Ab12Cd"), as a symbolic link to someone's file can make it.
constexpr char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kRandomLength = 6;

std::string temporaryPrefix(const fs::path& target) {
    // Appended rather than "." + ..., which GCC 12 takes for an overlapping copy (-Wrestrict).
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".glgr-";
    return prefix;
}

bool isTemporaryName(std::string_view name, std::string_view prefix) noexcept {
    return name.size() == prefix.size() + kRandomLength && name.starts_with(prefix) &&
           name.find_first_not_of(std::string_view(kNameCharacters), prefix.size()) ==
               std::string_view::npos;
}

// A new file beside target, its name unique, open for reading and writing and locked before
// any cleaner could take it for a leftover, created with mode (which the umask and a default
// ACL of the directory narrow as for any new file); -1 and errno on failure.
int makeTemporary(const fs::path& target, mode_t mode, std::string& name) {
    const std::string base = (directoryOf(target) / temporaryPrefix(target)).string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[kRandomLength];
        if (::getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
            // No entropy yet, so early after boot: the clock and the pid differ enough.
            struct timespec now {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            auto mix = static_cast<unsigned long long>(now.tv_nsec) ^
                       (static_cast<unsigned long long>(::getpid()) << 32) ^
                       static_cast<unsigned long long>(attempt) * 0x9E3779B97F4A7C15ULL;
            for (unsigned char& byte : random) {
                byte = static_cast<unsigned char>(mix);
                mix = (mix >> 8) | (mix << 56);
            }
        }
        name = base;
        for (unsigned char byte : random) {
            name += kNameCharacters[byte % (sizeof kNameCharacters - 1)];
        }
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0 && errno != EEXIST) {
            return -1;
        }
        if (fd < 0) {
            continue;
        }
        struct stat held {};
        if (!lockNow(fd, LOCK_EX) || ::fstat(fd, &held) != 0) {
            const int error = errno;
            ::unlink(name.c_str());
            ::close(fd);
            errno = error;
            return -1;
        }
        if (stillNamed(held, name)) {
            return fd;
        }
        ::close(fd);  // a cleaner took it between the open and the lock: draw again
    }
    errno = EEXIST;
    return -1;
}

// The new files of earlier saves that never took the name (a save killed halfway), removed:
// only regular files of our naming for this target, with one link, that the runner owns and
// that no save holds (each holds the one it writes). Failures leave the file where it is.
void removeLeftovers(const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    DIR* dir = ::opendir(directoryOf(target).c_str());
    if (dir == nullptr) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    const uid_t runner = ::geteuid();
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name, prefix)) {
            continue;
        }
        struct stat held {};
        int fd = ::openat(dirFd, entry->d_name,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1 &&
            held.st_uid == runner && lockNow(fd, LOCK_EX) &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(held, named) && named.st_nlink == 1) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

std::error_code syncDirectory(const fs::path& target) noexcept {
    int fd = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errnoCode();
    }
    int rc = ::fsync(fd);
    int error = errno;
    ::close(fd);
    // Some file systems cannot sync a directory at all; the rename is then as safe as it gets.
    return rc == 0 || error == EINVAL ? std::error_code() : errnoCode(error);
}

// Rename errors of a file that could still be written where it is: a file bind-mounted over the
// name (EBUSY), a sticky directory that lets only the owner replace it (EPERM).
bool renameRefusedButWritable(int error) noexcept {
    return error == EBUSY || error == EPERM;
}

// Why a new file could not be made beside the file: the directory takes none.
bool directoryRefuses(int error) noexcept {
    return error == EACCES || error == EPERM || error == EROFS;
}

// The save's steps on Linux. The old file is handle (-1 for a file still to be created, whose
// directory hold holds); the new file is a descriptor until it takes the name.
class LinuxSave final : public SaveSteps {
  public:
    LinuxSave(LockedFile::NativeHandle& handle, LockedFile::NativeHandle& hold, fs::path target)
        : handle_(handle), hold_(hold), old_(fdOf(handle)), target_(std::move(target)) {}
    ~LinuxSave() { discardNewFile(); }
    LinuxSave(const LinuxSave&) = delete;
    LinuxSave& operator=(const LinuxSave&) = delete;

    std::error_code examine(OldFile& old) noexcept override {
        if (old_ >= 0 && ::fstat(old_, &st_) != 0) {
            return errnoCode();
        }
        try {
            removeLeftovers(target_);
        } catch (const std::bad_alloc&) {
            return errnoCode(ENOMEM);
        }
        old.exists = old_ >= 0;
        old.otherLinks = old.exists && st_.st_nlink > 1;
        return {};
    }

    std::error_code makeNewFile(bool& folderRefuses) noexcept override {
        try {
            // Private until it has the old file's mode; a new file gets what any new file would.
            fd_ = makeTemporary(target_, old_ >= 0 ? 0600 : 0666, name_);
        } catch (const std::bad_alloc&) {
            return errnoCode(ENOMEM);
        }
        if (fd_ < 0) {
            folderRefuses = directoryRefuses(errno);
            return errnoCode();
        }
        return {};
    }

    std::error_code carryAttributes(bool& all) noexcept override {
        const Carried carried = carryOver(st_, old_, fd_);
        all = carried.all;
        return carried.error;
    }

    std::error_code writeNewFile(std::string_view data) noexcept override {
        std::size_t written = 0;
        return writeAll(fd_, data, written);
    }

    std::error_code flushNewFile() noexcept override {
        return ::fsync(fd_) == 0 ? std::error_code() : errnoCode();
    }

    std::error_code renameNewFile(bool& refusedButWritable) noexcept override {
        if (::rename(name_.c_str(), target_.c_str()) == 0) {
            return {};
        }
        refusedButWritable = renameRefusedButWritable(errno);
        return errnoCode();
    }

    std::error_code adoptNewFile() noexcept override {
        closeFd(old_);
        closeFd(fdOf(std::exchange(hold_, LockedFile::kNoHandle)));  // the name holds it now
        handle_ = std::exchange(fd_, -1);
        name_.clear();
        return syncDirectory(target_);
    }

    void discardNewFile() noexcept override {
        if (fd_ >= 0) {
            ::unlink(name_.c_str());
            ::close(std::exchange(fd_, -1));
        }
    }

    std::error_code oldSize(std::uint64_t& size) noexcept override {
        struct stat st {};
        if (::fstat(old_, &st) != 0) {
            return errnoCode();
        }
        size = static_cast<std::uint64_t>(st.st_size);
        return {};
    }

    std::optional<std::uint64_t> fileSizeLimit() noexcept override {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(limit.rlim_cur);
    }

    std::error_code tooLarge() noexcept override { return errnoCode(EFBIG); }

    std::error_code claimSpace(std::uint64_t size) noexcept override {
        // Where the file system cannot claim room ahead, the write finds out.
        if (::fallocate(old_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
            return errnoCode();
        }
        return {};
    }

    std::error_code writeOldFile(std::string_view data, std::size_t& written) noexcept override {
        written = 0;
        if (::lseek(old_, 0, SEEK_SET) != 0) {
            return errnoCode();
        }
        return writeAll(old_, data, written);
    }

    std::error_code cutOldFile(std::uint64_t size) noexcept override {
        return ::ftruncate(old_, static_cast<off_t>(size)) == 0 ? std::error_code() : errnoCode();
    }

    std::error_code flushOldFile() noexcept override {
        return ::fsync(old_) == 0 ? std::error_code() : errnoCode();
    }

  private:
    LockedFile::NativeHandle& handle_;
    LockedFile::NativeHandle& hold_;
    const int old_;
    const fs::path target_;
    struct stat st_ {};
    int fd_ = -1;
    std::string name_;
};

}  // namespace

LockedFile LockedFile::openForUpdate(const FilePath& name) {
    std::error_code error;
    fs::path target = resolveLinks(name.utf8(), error);
    if (target.empty()) {
        return LockedFile();
    }
    Deadline now(std::chrono::milliseconds(0));
    int fd = openLocked(target, O_RDWR, now, error);
    return fd < 0 ? LockedFile() : LockedFile(fd, std::move(target));
}

LockedFile LockedFile::openForReading(const FilePath& name, std::error_code& error) {
    error.clear();
    const fs::path target = resolveLinks(name.utf8(), error);
    if (target.empty()) {
        return LockedFile();
    }
    struct stat st {};
    int fd = openRegular(target, O_RDONLY, st, error);
    if (fd >= 0) {
        lockNow(fd, LOCK_SH);  // best effort: a holder for update leaves us reading unlocked
    }
    return LockedFile(fd, {});  // -1 is kNoHandle
}

bool LockedFile::foundButUnreadable(const std::error_code& cause) noexcept {
    if (!cause || isFileError(cause) || cause.category() != systemCategory()) {
        return false;
    }
    switch (cause.value()) {
        case ENOENT:
        case ENOTDIR:
        case EISDIR:
        case ELOOP:  // a link put in the file's place since its links were followed
        case ENAMETOOLONG:
            return false;
        default:
            return true;
    }
}

LockedFile LockedFile::createForUpdate(const FilePath& name, std::error_code& error) {
    error.clear();
    try {
        fs::path target = resolveLinks(name.utf8(), error);
        if (target.empty()) {
            return LockedFile();
        }
        Deadline deadline(kLockWait);
        for (;;) {
            error.clear();
            int fd = openLocked(target, O_RDWR, deadline, error);
            if (fd >= 0) {
                return LockedFile(fd, std::move(target));
            }
            if (error != std::errc::no_such_file_or_directory) {
                return LockedFile();
            }
            int dir = holdDirectory(directoryOf(target), deadline, error);
            if (dir < 0) {
                return LockedFile();
            }
            struct stat st {};
            if (::lstat(target.c_str(), &st) != 0 && errno == ENOENT) {
                return LockedFile(kNoHandle, std::move(target), dir);
            }
            ::close(dir);  // another save gave it the name meanwhile: hold that file instead
            if (!deadline.waits()) {
                error = fileError(FileError::lockHeld);
                return LockedFile();
            }
        }
    } catch (const std::bad_alloc&) {
        error = errnoCode(ENOMEM);
    }
    return LockedFile();
}

std::optional<std::uint64_t> LockedFile::size() const noexcept {
    struct stat st {};
    if (handle_ == kNoHandle) {
        return isOpen() ? std::optional<std::uint64_t>(0) : std::nullopt;
    }
    if (::fstat(fdOf(handle_), &st) != 0 || st.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t LockedFile::read(std::span<char> buffer) noexcept {
    std::size_t done = 0;
    while (handle_ != kNoHandle && done < buffer.size()) {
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
    return handle_ == kNoHandle ? isOpen() : ::lseek(fdOf(handle_), 0, SEEK_SET) == 0;
}

std::error_code LockedFile::replace(std::string_view data) noexcept {
    if (!isOpen() || target_.empty()) {
        return errnoCode(EBADF);
    }
    // Beyond RLIMIT_FSIZE a write fails with EFBIG instead of ending the process mid-save.
    DefaultSignalIgnored fileSizeSignal(SIGXFSZ);
    try {
        LinuxSave steps(handle_, hold_, target_.utf8());
        return saveText(steps, data);
    } catch (const std::bad_alloc&) {
        return errnoCode(ENOMEM);
    }
}

void LockedFile::close() noexcept {
    // Closing releases the flock with the last descriptor of the open file.
    closeFd(fdOf(std::exchange(handle_, kNoHandle)));
    closeFd(fdOf(std::exchange(hold_, kNoHandle)));
    target_ = {};
}

}  // namespace glyphgrid
