// The one line a failure leaves on standard error, and the file it names.
#pragma once

#include <string>
#include <string_view>

#include "prefs/file_path.h"

namespace glyphgrid {

// The path from the root, as UTF-8 text for such a line, so that it says which folder is meant:
// a relative one is taken from the current directory, or where that was removed, from the one
// last known (found at the program's start, or by an earlier call). Returns the path as given
// when no directory is known.
std::string fullPathText(const FilePath& path);

// Writes line and a line end to standard error in one piece, with one system call where it
// fits in one. Returns false when it could not be written whole; it then writes nothing where
// it can tell beforehand (a file-size limit the line would cross). A reader that has gone (a
// closed pipe) or a file-size limit does not end the process (POSIX: a default SIGPIPE or
// SIGXFSZ is ignored meanwhile).
bool writeErrorLine(std::string_view line) noexcept;

}  // namespace glyphgrid
