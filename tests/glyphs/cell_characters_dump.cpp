// Prints every cell of every page as "page code codepoint kind name", one per line, for
// check_cell_characters.py.
#include <cstdio>

#include "glyphs/cell_characters.h"

int main() {
    using namespace glyphgrid;
    for (int page = 0; page < kCodePageCount; ++page) {
        for (int code = 0; code < 256; ++code) {
            const CellCharacter cell =
                cellCharacter(static_cast<CodePage>(page), static_cast<std::uint8_t>(code));
            std::printf("%d %02X %04X %d %.*s\n", page, code, static_cast<unsigned>(cell.codePoint),
                        static_cast<int>(cell.kind), static_cast<int>(cell.name.size()),
                        cell.name.data());
        }
    }
    return 0;
}
