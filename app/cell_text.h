// What a screen reader says of a chart cell, on every platform alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "glyphs/glyph_tables.h"

namespace glyphgrid {

// A cell's short name, as a row of them is read at once: the character it shows and its code
// in hex, "Б C1" (UTF-8); a blank cell shows no character and is named by its code alone, "20".
std::string cellName(CodePage page, std::uint8_t code);

// The character's Unicode name, which the reader says after the name: "CYRILLIC CAPITAL LETTER
// BE"; "SPACE" for a blank cell; a visible character the chart leaves blank adds ", not drawn",
// a byte without a character is "unassigned". No code: the name has it, and the title has it in
// decimal too, so a reader saying all three would say it three times.
std::string cellDescription(CodePage page, std::uint8_t code);

// The page's name as it is spoken: "KOI8-R", "CP866", "Windows-1251"; empty for none of them.
std::string_view pageName(CodePage page);

}  // namespace glyphgrid
