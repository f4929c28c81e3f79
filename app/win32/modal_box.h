// The About box on Windows: modal to every window of the program, not only to its owner.
#pragma once

#include <string>

namespace glyphgrid {

// Shows a box with one OK button and no icon and returns when it is closed. It is owned by the
// foreground window if that is one of this program's, and while it is open every other
// visible window of the thread is disabled and taken out of the topmost band, then given
// back as it was.
void showModalBox(const std::wstring& title, const std::wstring& text);

}  // namespace glyphgrid
