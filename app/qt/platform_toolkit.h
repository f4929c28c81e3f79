// The toolkit the program runs on in this build: Qt 6 Widgets.
#pragma once

#include "app/qt/qt_toolkit.h"

namespace glyphgrid {
using PlatformToolkit = QtToolkit;
}
