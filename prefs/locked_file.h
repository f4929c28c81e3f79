#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "prefs/file_error.h"
#include "prefs/file_path.h"

namespace glyphgrid {

// The cause of a failed save that had begun to rewrite the file in place (see replace()), which
// may now hold part of the new text: message() gives the system's text and says so. The codes
// are errno values on POSIX and system error codes on Windows, and compare equal to the
// conditions of the plain cause (std::errc::no_space_on_device, say).
const std::error_category& partlyWrittenCategory() noexcept;

// One open file and the lock that keeps other writers out; closing releases both. Each
// platform has its own implementation file: on POSIX an advisory flock, which belongs to the
// open file, so two handles of one process conflict just as two processes do; on Windows the
// share modes of the handle. A file held for update is only ever changed by replace(). The
// lock goes with the name: the new file is locked before it takes the name, and a lock that an
// open got on a file which lost its name meanwhile is dropped for one on the file that has it.
// A reader that opened the old file keeps reading the old text.
class LockedFile {
  public:
    // The system's handle as an integer: a file descriptor, or a HANDLE. kNoHandle (-1) is
    // neither a valid descriptor nor a valid HANDLE.
    using NativeHandle = std::intptr_t;
    static constexpr NativeHandle kNoHandle = -1;

    LockedFile() = default;
    ~LockedFile() { close(); }
    LockedFile(LockedFile&& other) noexcept
        : handle_(std::exchange(other.handle_, kNoHandle)),
          hold_(std::exchange(other.hold_, kNoHandle)),
          target_(std::move(other.target_)) {}
    LockedFile& operator=(LockedFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, kNoHandle);
            hold_ = std::exchange(other.hold_, kNoHandle);
            target_ = std::move(other.target_);
        }
        return *this;
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Where path is a symbolic link (POSIX), every link on the way is followed only if it
    // belongs to the user who runs the program or to root, or lies in a folder that no one else
    // can write (not group- or world-writable, not sticky, owned by that user or root); a link
    // planted by another user is neither read nor written through.

    // An existing regular file, open for reading and writing, that no one else may write while
    // it is open. Returns a closed handle when the file is missing, not a regular file, not
    // writable, behind a refused link or already held so.
    static LockedFile openForUpdate(const FilePath& path);
    // An existing regular file, open for reading only. Keeps others from updating it when it
    // can and goes on without that when not. Closed handle on failure, with the cause in error
    // (FileError::notRegularFile for a FIFO or device, refusedLinkError for a refused link).
    static LockedFile openForReading(const FilePath& path, std::error_code& error);
    static LockedFile openForReading(const FilePath& path) {
        std::error_code ignored;
        return openForReading(path, ignored);
    }
    // Whether the cause of a failed openForReading says that a file is at the path but could
    // not be read (no read permission, an I/O error; on Windows also held without sharing),
    // rather than that there is none, that it is no regular file, or a refused link.
    static bool foundButUnreadable(const std::error_code& cause) noexcept;
    // The file at path, held as openForUpdate holds it, waiting a few seconds for another
    // holder to let go (another instance saving; on Windows any handle whose share mode keeps
    // writers out). On POSIX a missing file gets its name
    // only from replace(), so no empty or partial file is ever seen at it, and its directory is
    // held meanwhile; on Windows it is created empty at once. Returns a closed handle and the
    // cause in error when the file cannot be opened for writing, the directory would not take
    // it, the path leads through a refused link (refusedLinkError), or the hold is still taken
    // when the wait ends (FileError::lockHeld).
    static LockedFile createForUpdate(const FilePath& path, std::error_code& error);

    bool isOpen() const noexcept { return handle_ != kNoHandle || hold_ != kNoHandle; }
    // Size in bytes (0 for a file still to be created), or nothing when it cannot be taken.
    std::optional<std::uint64_t> size() const noexcept;
    // Reads into buffer from the current position; returns the bytes read, fewer than asked
    // at the end of the file or on an error.
    std::size_t read(std::span<char> buffer) noexcept;
    // Moves to the start of the file; false on failure.
    bool rewind() noexcept;
    // Makes data the file's whole content, for a handle from openForUpdate or createForUpdate,
    // which holds the file from then on. Returns the cause of a failure, empty on success.
    // When the path was a symbolic link, the file it points to is the one replaced (a dangling
    // link's target is created). A file-size limit fails the save rather than ending the
    // process (POSIX: a default SIGXFSZ is ignored while saving). Two ways, two guarantees:
    // - Replaced: the data goes to a new file beside the old one, with its mode, owner, group,
    //   ACL and extended attributes, is flushed to disk and then takes the name. Readers and a
    //   crash see the old content or the new, never a mix. A failure before the rename leaves
    //   the old file exactly as it was and nothing beside it; after it, only the flush of the
    //   directory can fail, and the new content is then in place but perhaps not on disk.
    // - Rewritten in place, where replacing would lose something or cannot be done: the
    //   directory takes no new file, the owner or group could not be given to a new file, an
    //   ACL or attribute could not be carried over, the file has other hard links (which all
    //   see the save), or the name cannot be renamed over (POSIX: a bind-mounted file, a sticky
    //   directory; Windows: another program reads the file without sharing deletion, still
    //   after a second of retries). The old bytes are overwritten by one write of the new text
    //   (filled out with line ends to the old length, or to the file-size limit where that is
    //   lower), then the file is cut to the text and flushed. A failure before the write
    //   leaves the old file as it was; one after it is of partlyWrittenCategory(). A crash
    //   during that one write can leave the file mixed.
    // Earlier saves' leftovers beside the file (POSIX, a killed save's new file) are removed:
    // only regular files of the save's own naming for that file, with one link, belonging to the
    // user who runs the program, that no save holds.
    std::error_code replace(std::string_view data) noexcept;
    void close() noexcept;

  private:
    LockedFile(NativeHandle handle, FilePath target, NativeHandle hold = kNoHandle) noexcept
        : handle_(handle), hold_(hold), target_(std::move(target)) {}
    NativeHandle release() noexcept { return std::exchange(handle_, kNoHandle); }
    NativeHandle handle_ = kNoHandle;
    // POSIX, while a file from createForUpdate has no name yet: the directory, locked.
    NativeHandle hold_ = kNoHandle;
    FilePath target_;  // the name that replace() puts the new file under
};

}  // namespace glyphgrid
