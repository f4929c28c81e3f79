// Resource identifiers shared by glyphgrid.rc and the code that loads them.
#pragma once

#define GLYPHGRID_ICON 1

#ifdef __cplusplus
namespace glyphgrid {
inline constexpr int kIconResource = GLYPHGRID_ICON;
}
#endif
