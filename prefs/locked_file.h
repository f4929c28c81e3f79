#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

namespace glyphgrid {

// One open file and the lock that keeps other writers out; closing releases both. Each
// platform has its own implementation file: on POSIX an advisory flock, which belongs to the
// open file, so two handles of one process conflict just as two processes do; on Windows the
// share modes of the handle. A file held for update is only ever changed by replace(), which
// swaps in a whole new file (see there), so readers see the old content or the new one, never
// a mix. The lock goes with the name: the new file is locked before it takes the name, and a
// lock that an open got on a file which lost its name meanwhile is dropped for one on the file
// that has it. A reader that opened the old file keeps reading the old text.
class LockedFile {
  public:
    // The system's handle as an integer: a file descriptor, or a HANDLE. kNoHandle (-1) is
    // neither a valid descriptor nor a valid HANDLE.
    using NativeHandle = std::intptr_t;
    static constexpr NativeHandle kNoHandle = -1;

    LockedFile() = default;
    ~LockedFile() { close(); }
    LockedFile(LockedFile&& other) noexcept
        : handle_(other.release()), target_(std::move(other.target_)) {}
    LockedFile& operator=(LockedFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.release();
            target_ = std::move(other.target_);
        }
        return *this;
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // An existing regular file, open for reading and writing, that no one else may write while
    // it is open. Returns a closed handle when the file is missing, not a regular file, not
    // writable or already held so.
    static LockedFile openForUpdate(const std::filesystem::path& path);
    // An existing regular file, open for reading only. Keeps others from updating it when it
    // can and goes on without that when not. Closed handle on failure.
    static LockedFile openForReading(const std::filesystem::path& path);
    // The file at path, created empty when missing, held as openForUpdate holds it. An existing
    // file keeps its content until replace(). Returns a closed handle and the cause in error
    // when it cannot be created, opened for writing or held.
    static LockedFile createForUpdate(const std::filesystem::path& path, std::error_code& error);

    bool isOpen() const noexcept { return handle_ != kNoHandle; }
    // Size in bytes, or nothing when it cannot be taken.
    std::optional<std::uint64_t> size() const noexcept;
    // Reads into buffer from the current position; returns the bytes read, fewer than asked
    // at the end of the file or on an error.
    std::size_t read(std::span<char> buffer) noexcept;
    // Moves to the start of the file; false on failure.
    bool rewind() noexcept;
    // Makes data the file's whole content, for a handle from openForUpdate or createForUpdate.
    // The data goes to a new file beside the old one, with its mode and, where the process may
    // set them, its owner and group; it is flushed to disk and then takes the old file's name,
    // and the handle holds it from then on. When the path was a symbolic link, the file it
    // points to is the one replaced (a dangling link's target is created). Only where the
    // directory refuses a new file is the file rewritten in place instead. Returns the cause
    // of a failure, empty on success. A failure before the new file has the name leaves the
    // old file exactly as it was and no new file behind; after it, only the flush of the
    // directory can fail, and the new content is then in place but perhaps not yet on disk. A
    // file-size limit fails the save rather than ending the process (POSIX: a default SIGXFSZ is
    // ignored while saving).
    std::error_code replace(std::string_view data) noexcept;
    void close() noexcept;

  private:
    LockedFile(NativeHandle handle, std::filesystem::path target) noexcept
        : handle_(handle), target_(std::move(target)) {}
    NativeHandle release() noexcept {
        NativeHandle handle = handle_;
        handle_ = kNoHandle;
        return handle;
    }
    NativeHandle handle_ = kNoHandle;
    std::filesystem::path target_;  // the name that replace() puts the new file under
};

}  // namespace glyphgrid
