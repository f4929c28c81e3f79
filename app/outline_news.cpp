/*
 * Compares each report with the last one kept, then keeps the new one, so an exact repeat is no
 * news.
 */
#include "app/outline_news.h"

namespace glyphgrid {

OutlineNews::Change OutlineNews::update(CodePage page, std::uint8_t cell) {
    Change change;
    change.newPage = page != page_;
    change.newCell = change.newPage || cell != cell_;
    if (change.newCell && !change.newPage) {
        // Must be read before cell_ is overwritten below.
        change.left = cell_;
    }
    page_ = page;
    cell_ = cell;
    return change;
}

bool TitleNews::update(std::string_view title) {
    // An unset title_ equals no string, so even an empty first title is news.
    if (title_ == title) {
        return false;
    }
    title_ = std::string(title);
    return true;
}

}  // namespace glyphgrid
