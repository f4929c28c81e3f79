#include "prefs/system_error.h"

namespace glyphgrid {

// errno values, with the C library's texts in the user's language.
const std::error_category& systemCategory() noexcept {
    return std::system_category();
}

}  // namespace glyphgrid
