// On X11 the clipboard's text lives in the program that copied it and dies with it, unless a
// clipboard manager takes it over. This hands it to a small process of our own instead.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace glyphgrid {

// The most bytes of UTF-8 the keeper takes on its standard input: what any pipe holds at once.
inline constexpr std::size_t kKeeperTextLimit = 4096;

// Where the clipboard keeper is, relative to the program's own file (bin to libexec installed;
// the build tree lays it out the same way).
std::filesystem::path clipboardKeeperPath();

// Call just before exit, or just after a copy that the keeper serves better. When this process
// owns CLIPBOARD on X11 and no clipboard manager runs, starts the keeper (in a session of its
// own, with none of our files open) to serve this text, and waits a second at most until it has
// taken the clipboard over. True if it has; false, doing nothing, off X11, without that
// ownership, with a manager, for a text longer than kKeeperTextLimit bytes in UTF-8, or when the
// keeper cannot be started or fails.
bool keepClipboardText(std::u16string_view text);

}  // namespace glyphgrid
