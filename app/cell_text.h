// What a screen reader says of a chart cell, on every platform alike.
#pragma once

#include <cstdint>
#include <optional>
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

// What a copy of the character the cell shows puts on the clipboard: the character its name
// gives, and for a cell that shows none the page's own character for the byte, in UTF-16; the
// empty text for NULL, as a click on cell 00 copies; nullopt for a byte the page gives no
// character, when nothing is copied.
std::optional<std::u16string> shownText(CodePage page, std::uint8_t code);

// What a screen reader says once a copy is done, short. A click's copy of the character whose
// code point is the code: "copied \u00C1, U+00C1", "copied U+0009" for a character that shows
// nothing, "copied empty text" for code 0. A copy of what the cell shows: "copied \u0411", "copied
// SPACE" by its name for a character that shows nothing, "nothing copied, 98 unassigned".
std::string copiedCodePoint(std::uint8_t code);
std::string copiedShown(CodePage page, std::uint8_t code);

// The page's name as it is spoken: "KOI8-R", "CP866", "Windows-1251"; empty for none of them.
std::string_view pageName(CodePage page);

}  // namespace glyphgrid
