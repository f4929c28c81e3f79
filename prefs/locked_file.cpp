/*
 * Wraps system error codes in a category whose message adds a warning, while handing the default
 * condition to the system category so that comparisons with std::errc still work.
 */
#include <string>

#include "prefs/locked_file.h"
#include "prefs/system_error.h"

namespace glyphgrid {
namespace {

class PartlyWrittenCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "partly written"; }
    std::string message(int code) const override {
        return systemCategory().message(code) + "; the file may be incomplete";
    }
    std::error_condition default_error_condition(int code) const noexcept override {
        return systemCategory().default_error_condition(code);
    }
};

}  // namespace

const std::error_category& partlyWrittenCategory() noexcept {
    // Error categories are compared by address, so every code has to refer to this one object.
    static const PartlyWrittenCategory category;
    return category;
}

}  // namespace glyphgrid
