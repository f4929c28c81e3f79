// Paints the 16 x 16 chart of one code page and maps pointer positions to cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chart/canvas.h"
#include "chart/chart_geometry.h"
#include "glyphs/glyph_tables.h"

namespace glyphgrid {

// Stateless: every draw paints the whole chart anew.
class ChartRenderer {
  public:
    // Repaints the chart of page into the canvas and outlines the cell under pointer in red,
    // setting the title to that cell's code. Without a cell, no outline and the title stays.
    // If the pass cannot begin, nothing is drawn and the title stays. page must be a table.
    // Returns the cell under pointer (cellAt), whether or not the pass began.
    static std::optional<std::uint8_t> draw(Canvas& canvas, CodePage page, PointerPos pointer);

    // The code of the cell under (x, y), or nullopt for a position off the grid. Coordinates
    // are truncated toward zero, so -15..-1 fall into the first column or row.
    static std::optional<std::uint8_t> cellAt(std::int32_t x, std::int32_t y);

    // The top-left corner of the cell's red outline, 16 x 16 and 4 px right of the square that
    // cellAt() maps to the cell: where a screen reader's magnifier should look.
    static PointerPos outlineCorner(std::uint8_t cell);

    // "$", two upper-case hex digits, "/", the decimal code: "$0A/10".
    static std::string titleFor(std::uint8_t code);
};

}  // namespace glyphgrid
