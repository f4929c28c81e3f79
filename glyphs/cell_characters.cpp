/*
 * Finds a cell's entry at page * 256 + code and returns its name as a view into the shared name
 * block, so nothing is allocated; an unknown page gives the default, unassigned value.
 */
#include "glyphs/cell_characters.h"

#include <cstddef>

#include "glyphs/cell_character_data.h"

namespace glyphgrid {

CellCharacter cellCharacter(CodePage page, std::uint8_t code) {
    const auto p = static_cast<std::int32_t>(page);
    if (!isCodePage(p)) {
        return {};
    }
    const detail::CellEntry& entry =
        detail::CellEntries[static_cast<std::size_t>(p) * 256 + std::size_t{code}];
    return {entry.codePoint,
            std::string_view(detail::CellNames + entry.nameOffset, entry.nameLength), entry.kind};
}

}  // namespace glyphgrid
