// The causes the file layer names in its own words, where the system's code would mislead the
// user ("Resource temporarily unavailable" for a lock another program holds).
#pragma once

#include <string_view>
#include <system_error>

namespace glyphgrid {

enum class FileError {
    // Another program holds the file's lock, still when the wait for it ends.
    lockHeld = 1,
    // The name leads to something that is not a regular file (a FIFO, a device).
    notRegularFile,
};

// The code of one of those causes. lockHeld compares equal to
// std::errc::resource_unavailable_try_again, notRegularFile to std::errc::invalid_argument.
std::error_code fileError(FileError cause) noexcept;

// The cause of an open or a save refused because a symbolic link on the way to the file belongs
// to neither the user who runs the program nor root and lies in a folder that others can write:
// message() names the link. The code compares equal to std::errc::permission_denied.
std::error_code refusedLinkError(std::string_view link) noexcept;

// Whether error is one of the causes above.
bool isFileError(const std::error_code& error) noexcept;

}  // namespace glyphgrid
