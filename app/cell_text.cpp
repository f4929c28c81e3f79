#include "app/cell_text.h"

#include <cstdio>

#include "glyphs/cell_characters.h"

namespace glyphgrid {

namespace {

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

}  // namespace

std::string cellName(CodePage page, std::uint8_t code) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", unsigned{code});
    const CellCharacter cell = cellCharacter(page, code);
    std::string name;
    if (cell.kind == CellKind::Drawn) {
        appendUtf8(name, cell.codePoint);
        name += ' ';
    }
    return name + hex;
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
    return {};
}

}  // namespace glyphgrid
