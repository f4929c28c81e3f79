// The generated data behind cellCharacter(): one entry per page and code, the names in one
// block of text without separators, so the tables need no pointers to relocate.
#pragma once

#include <array>
#include <cstdint>

#include "glyphs/cell_characters.h"

namespace glyphgrid::detail {

struct CellEntry {
    char32_t codePoint;
    std::uint16_t nameOffset;  // into CellNames
    std::uint8_t nameLength;
    CellKind kind;
};

extern const std::array<CellEntry, kCodePageCount * 256> CellEntries;
extern const char CellNames[];

}  // namespace glyphgrid::detail
