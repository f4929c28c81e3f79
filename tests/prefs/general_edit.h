// The edit most access tests make, and the bytes a save of it alone writes.
#pragma once

#include <string>

#include "prefs/preference_file.h"

namespace glyphgrid::testing {

inline const std::string kGeneral = "\xEF\xBB\xBF\r\n[general]\r\nencoding = 1\r\n";

inline void writeGeneral(PreferenceFile& prefs) {
    prefs.selectGroup("general");
    prefs.writeInt("encoding", 1);
}

}  // namespace glyphgrid::testing
