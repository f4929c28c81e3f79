// Text between the seam, which speaks UTF-8, and Qt.
#pragma once

#include <QString>
#include <string_view>

namespace glyphgrid {

// The UTF-8 text as a QString; malformed sequences become replacement characters.
inline QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace glyphgrid
