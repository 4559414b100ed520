// glyph_data.h -- the compiled-in glyphs of the game's texts: one table per face and height
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::glyphs {

// One character of a face: its bitmap as runs of set pixels, placed from the
// pen position on the baseline.
struct Glyph {
    std::uint32_t cp;        // Unicode code point; a face's glyphs are sorted by it
    std::int16_t left;       // bitmap's left edge right of the pen position
    std::int16_t top;        // bitmap's top row above the baseline
    std::int16_t advance;    // how far the pen moves on
    std::uint32_t firstRun;  // index of its first run in kRuns (in runs of three bytes)
    std::uint16_t runCount;  // how many runs
};

// The glyphs of one face at one character cell height.
struct Face {
    const char* name;     // UTF-8, as the game names it
    int height;           // character cell height in pixels
    int ascent;           // baseline below the top of the cell
    const Glyph* glyphs;  // sorted by code point
    std::size_t count;
};

// The tables below are defined in generated/glyph_data.cpp, which
// scripts/regen-glyphs makes with tools/glyphgen; text.cpp reads them.

// Every run as three bytes: row from the bitmap's top, x from its left, length.
extern const std::uint8_t kRuns[];
// The faces at the heights the game draws them.
extern const Face kFaces[];
extern const int kFaceCount;

}  // namespace kit::glyphs
