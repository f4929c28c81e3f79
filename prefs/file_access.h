#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace glyphgrid {

// One open file and the advisory lock (flock) that comes with it; closing releases both.
// Locks belong to the open file, so two handles of one process conflict just as two
// processes do.
class LockedFile {
  public:
    LockedFile() = default;
    ~LockedFile() { close(); }
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // An existing regular file, open for reading and writing under an exclusive lock. Returns a
    // closed handle when the file is missing, not a regular file, not writable or already locked.
    static LockedFile openForUpdate(const std::filesystem::path& path);
    // An existing regular file, open for reading only. Holds a shared lock (keeping others from
    // updating it) when it can get one and goes on without one when not. Closed handle on failure.
    static LockedFile openForReading(const std::filesystem::path& path);
    // Creates the file or empties an existing one, under an exclusive lock taken before the
    // file is cut. Returns a closed handle, leaving the content alone, when it cannot lock.
    static LockedFile createForUpdate(const std::filesystem::path& path);

    bool isOpen() const noexcept { return fd_ >= 0; }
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
    explicit LockedFile(int fd) noexcept : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace glyphgrid
