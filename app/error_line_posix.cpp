#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>

#include "app/error_line.h"
#include "prefs/default_signal_ignored_posix.h"

namespace glyphgrid {
namespace {

// False when standard error is a regular file that the file-size limit keeps from taking
// size more bytes where they would go.
bool fitsBelowSizeLimit(std::size_t size) noexcept {
    struct stat st {};
    struct rlimit limit {};
    if (::fstat(STDERR_FILENO, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    const int flags = ::fcntl(STDERR_FILENO, F_GETFL);
    const off_t at =
        flags >= 0 && (flags & O_APPEND) != 0 ? st.st_size : ::lseek(STDERR_FILENO, 0, SEEK_CUR);
    return at >= 0 && static_cast<rlim_t>(at) + size <= limit.rlim_cur;
}

// The current directory, or "" when it cannot be found (it was removed, say).
std::string currentFolder() {
    // std::filesystem::current_path would do, but it brings every file operation of the
    // library into the program; getcwd is all this takes.
    std::string dir(256, '\0');
    while (::getcwd(dir.data(), dir.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        dir.resize(dir.size() * 2);
    }
    dir.resize(dir.find('\0'));
    return dir;
}

// The current directory as last found, from the program's start on, so that a line can still
// name it once it has been removed.
std::mutex knownFolderLock;
std::string knownFolder = currentFolder();

}  // namespace

std::string fullPathText(const FilePath& name) {
    const std::filesystem::path path(name.utf8());
    if (path.is_absolute()) {
        return path.string();
    }
    std::string dir = currentFolder();
    {
        const std::lock_guard<std::mutex> held(knownFolderLock);
        if (dir.empty()) {
            dir = knownFolder;
        } else {
            knownFolder = dir;
        }
    }
    return dir.empty() ? path.string() : (std::filesystem::path(dir) / path).string();
}

bool writeErrorLine(std::string_view line) noexcept {
    if (!fitsBelowSizeLimit(line.size() + 1)) {
        return false;
    }
    DefaultSignalIgnored pipeSignal(SIGPIPE);
    DefaultSignalIgnored fileSizeSignal(SIGXFSZ);
    char end = '\n';
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&end, 1}};
    iovec* rest = parts;
    int count = 2;
    while (count > 0) {
        ssize_t n = ::writev(STDERR_FILENO, rest, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // A pipe or terminal may take part of it; the rest follows.
        auto done = static_cast<std::size_t>(n);
        while (count > 0 && done >= rest->iov_len) {
            done -= rest->iov_len;
            ++rest;
            --count;
        }
        if (count > 0) {
            rest->iov_base = static_cast<char*>(rest->iov_base) + done;
            rest->iov_len -= done;
        }
    }
    return true;
}

}  // namespace glyphgrid
