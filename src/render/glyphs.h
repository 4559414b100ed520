// glyphs.h -- the procedural item glyphs drawn into a cell
#pragma once

#include <cstdint>

// Each draws one glyph into the cell with top-left (x, y) and side size on the
// working image. Their sparkles take exactly 10 (black hole), 15 (sword) and
// 15 (poison) kit::rand() values per call, plotted or not.
void drawBlackHole(std::int32_t x, std::int32_t y, std::int32_t size);
void drawSword(std::int32_t x, std::int32_t y, std::int32_t size);
void drawPoison(std::int32_t x, std::int32_t y, std::int32_t size);
