// glyphs.h -- the procedural item glyphs drawn into a cell
#pragma once

#include <cstdint>

#include "render/rect.h"

// Each draws one glyph into the cell with top-left (x, y) and side size on the
// working image. Their sparkles take exactly 10 (black hole), 15 (sword) and
// 15 (poison) kit::rand() values per call, plotted or not.
void drawBlackHole(std::int32_t x, std::int32_t y, std::int32_t size);
void drawSword(std::int32_t x, std::int32_t y, std::int32_t size);
void drawPoison(std::int32_t x, std::int32_t y, std::int32_t size);
// Every pixel that any of the three can set for the cell at (x, y) of side
// size, sparkles included: the cell and the column and row after it, the
// square that the cell's own fill covers.
FrameRect glyphReach(std::int32_t x, std::int32_t y, std::int32_t size);
