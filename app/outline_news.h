// What a screen reader is told as the outline and the title change, the same in every binding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "glyphs/glyph_tables.h"

namespace glyphgrid {

// After each repaint that outlines a cell: a new page renames the table and every cell in it;
// a new cell takes the focus and the selection, and the cell left on the same page loses the
// selection; the same cell of the same page again is no news.
class OutlineNews {
  public:
    struct Change {
        bool newPage = false;
        bool newCell = false;              // also set for a new page
        std::optional<std::uint8_t> left;  // the cell unselected, on a page that stays
        friend bool operator==(const Change&, const Change&) = default;
    };

    // Records the outlined cell of page and says what changed since the last call (since the
    // start-up state of page CP866, cell 00, before the first).
    Change update(CodePage page, std::uint8_t cell);
    CodePage page() const { return page_; }
    std::uint8_t cell() const { return cell_; }

  private:
    CodePage page_ = kDefaultCodePage;
    std::uint8_t cell_ = 0;
};

// The window's title is news for a screen reader only when it differs from the last one set.
class TitleNews {
  public:
    // Records title; true if it differs from the one recorded last (always for the first).
    bool update(std::string_view title);

  private:
    std::optional<std::string> title_;
};

}  // namespace glyphgrid
