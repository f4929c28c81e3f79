// The program's icon: a few cells of the Windows-1251 chart, one outlined in red as the pointer
// outlines it, drawn from the glyph table. Each size up to 48 px has a design of its own; the
// larger ones scale a smaller design by a whole number, so every pixel stays crisp.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace glyphgrid {

// Every size the icon is drawn in, smallest first.
inline constexpr std::array<int, 8> kIconSizes = {16, 20, 24, 32, 48, 64, 128, 256};

// The design a scalable icon is drawn from, one unit square per pixel.
inline constexpr int kScalableIconSize = 32;

// Writes row y of the size x size icon into out, one opaque 0xAARRGGBB word per pixel, left to
// right. Returns false, writing nothing, if size is not in kIconSizes, y lies outside the icon
// or out holds fewer than size words.
bool iconRow(int size, int y, std::span<std::uint32_t> out);

}  // namespace glyphgrid
