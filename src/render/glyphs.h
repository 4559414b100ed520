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
// The three kinds, in the order of their passes.
enum GlyphKind : std::int32_t { kBlackHoleGlyph = 0, kSwordGlyph = 1, kPoisonGlyph = 2 };

// The pixels that one drawing's sparkles set (at most 6 of any glyph).
constexpr std::int32_t kMaxSparkles = 8;
struct Sparkles {
    std::int16_t x[kMaxSparkles];
    std::int16_t y[kMaxSparkles];
    std::int32_t count;
};

// The glyph of the kind, as drawBlackHole, drawSword or drawPoison draw it;
// noted (may be nullptr) gets the pixels its sparkles set.
void drawGlyph(GlyphKind kind, std::int32_t x, std::int32_t y, std::int32_t size, Sparkles* noted);
// Draws the glyph's sparkles anew over the same glyph drawn before at the same
// place with the same size, whose sparkles noted holds, after the caller has
// put the cell's ground back at those pixels: puts the glyph back there, draws
// new sparkles with the same random draws as drawGlyph, and notes them. The
// cell then holds what drawGlyph over the ground would leave, and the
// drawing state too.
void drawGlyphSparkles(GlyphKind kind, std::int32_t x, std::int32_t y, std::int32_t size, Sparkles* noted);
// Every pixel that any of the three can set for the cell at (x, y) of side
// size, sparkles included: the cell and the column and row after it, the
// square that the cell's own fill covers.
FrameRect glyphReach(std::int32_t x, std::int32_t y, std::int32_t size);
