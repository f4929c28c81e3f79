/*
 * Builds the spoken and copied texts for a byte of a code page. copiedCodePoint() takes the byte
 * itself as the code point; the other cell texts start from cellCharacter() and branch on the kind
 * and code point it returns. shownText() and copiedShown() test the same cases in the same order,
 * so the announcement agrees with what was copied.
 */
#include "app/cell_text.h"

#include <cstdio>

#include "glyphs/cell_characters.h"
#include "text/utf16.h"

namespace glyphgrid {

namespace {

// The range of c picks the sequence length: U+0411 lies below 0x800, so it becomes 0xC0 | 0x10 and
// 0x80 | 0x11, the bytes D0 91.
void appendUtf8(std::string& text, char32_t c) {
    const auto byte = [&text](unsigned value) { text += static_cast<char>(value); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

std::string hex(std::uint8_t code) {
    // Room for two digits and the terminator; a byte needs no more.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", unsigned{code});
    return digits;
}

// Characters that put no ink on a page of their own: the controls, the spaces, the soft hyphen.
bool showsNothing(char32_t c) {
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD;
}

}  // namespace

std::optional<std::u16string> shownText(CodePage page, std::uint8_t code) {
    const CellCharacter cell = cellCharacter(page, code);
    if (cell.kind == CellKind::Unassigned) {
        return std::nullopt;
    }
    if (cell.codePoint == 0) {
        return std::u16string();
    }
    std::string utf8;
    appendUtf8(utf8, cell.codePoint);
    return utf16From(utf8);
}

std::string copiedCodePoint(std::uint8_t code) {
    if (code == 0) {
        return "copied empty text";
    }
    std::string text = "copied ";
    if (!showsNothing(code)) {
        appendUtf8(text, code);
        text += ", ";
    }
    // A byte reaches U+00FF at most, so two digits after "U+00" complete the usual four.
    return text + "U+00" + hex(code);
}

std::string copiedShown(CodePage page, std::uint8_t code) {
    const CellCharacter cell = cellCharacter(page, code);
    if (cell.kind == CellKind::Unassigned) {
        return "nothing copied, " + hex(code) + " unassigned";
    }
    if (cell.codePoint == 0) {
        return "copied empty text";
    }
    std::string text = "copied ";
    // A bare space or control character would leave nothing to hear after "copied", hence the
    // name.
    if (showsNothing(cell.codePoint)) {
        return text + std::string(cell.name);
    }
    appendUtf8(text, cell.codePoint);
    return text;
}

std::string cellName(CodePage page, std::uint8_t code) {
    const CellCharacter cell = cellCharacter(page, code);
    std::string name;
    // An undrawn character is left out as well: its cell goes by the code alone, and
    // cellDescription() tells why.
    if (cell.kind == CellKind::Drawn) {
        appendUtf8(name, cell.codePoint);
        name += ' ';
    }
    return name + hex(code);
}

std::string cellDescription(CodePage page, std::uint8_t code) {
    const CellCharacter cell = cellCharacter(page, code);
    std::string text = cell.kind == CellKind::Unassigned ? "unassigned" : std::string(cell.name);
    if (cell.kind == CellKind::Undrawn) {
        text += ", not drawn";
    }
    return text;
}

std::string_view pageName(CodePage page) {
    switch (page) {
        case CodePage::Koi8r:
            return "KOI8-R";
        case CodePage::Cp866:
            return "CP866";
        case CodePage::Cp1251:
            return "Windows-1251";
    }
    // Reached only by a value outside the enumerators, which a cast from an integer can produce.
    return {};
}

}  // namespace glyphgrid
