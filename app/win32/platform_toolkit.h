// The toolkit the program runs on in this build: the Windows API.
#pragma once

#include "app/win32/win32_toolkit.h"

namespace glyphgrid {
using PlatformToolkit = Win32Toolkit;
}
