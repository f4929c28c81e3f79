#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace glyphgrid {

// One open file and the lock that keeps other writers out; closing releases both. Each
// platform has its own implementation file: on POSIX an advisory flock, which belongs to the
// open file, so two handles of one process conflict just as two processes do; on Windows the
// share modes of the handle.
class LockedFile {
  public:
    // The system's handle as an integer: a file descriptor, or a HANDLE. kNoHandle (-1) is
    // neither a valid descriptor nor a valid HANDLE.
    using NativeHandle = std::intptr_t;
    static constexpr NativeHandle kNoHandle = -1;

    LockedFile() = default;
    ~LockedFile() { close(); }
    LockedFile(LockedFile&& other) noexcept : handle_(other.release()) {}
    LockedFile& operator=(LockedFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.release();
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
    // Creates the file or empties an existing one, held as openForUpdate holds it; the hold is
    // taken before the file is cut. Returns a closed handle, leaving the content alone, when
    // it cannot be held.
    static LockedFile createForUpdate(const std::filesystem::path& path);

    bool isOpen() const noexcept { return handle_ != kNoHandle; }
    // Size in bytes, or nothing when it cannot be taken.
    std::optional<std::uint64_t> size() const noexcept;
    // Reads into buffer from the current position; returns the bytes read, fewer than asked
    // at the end of the file or on an error.
    std::size_t read(std::span<char> buffer) noexcept;
    // Moves to the start of the file; false on failure.
    bool rewind() noexcept;
    // Writes all of data at the current position, stopping quietly at the first error.
    void write(std::string_view data) noexcept;
    // Cuts the file at the current position; false on failure.
    bool truncateHere() noexcept;
    void close() noexcept;

  private:
    explicit LockedFile(NativeHandle handle) noexcept : handle_(handle) {}
    NativeHandle release() noexcept {
        NativeHandle handle = handle_;
        handle_ = kNoHandle;
        return handle;
    }
    NativeHandle handle_ = kNoHandle;
};

}  // namespace glyphgrid
