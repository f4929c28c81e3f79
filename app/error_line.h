// The one line a failure leaves on standard error.
#pragma once

#include <string_view>

namespace glyphgrid {

// Writes line and a line end to standard error in one piece, with one system call where it
// fits in one. Returns false when it could not be written whole; it then writes nothing where
// it can tell beforehand (a file-size limit the line would cross). A reader that has gone (a
// closed pipe) or a file-size limit does not end the process (POSIX: a default SIGPIPE or
// SIGXFSZ is ignored meanwhile).
bool writeErrorLine(std::string_view line) noexcept;

}  // namespace glyphgrid
