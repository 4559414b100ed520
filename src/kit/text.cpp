// text.cpp -- text in the three faces, drawn from the compiled-in glyphs of kit/glyph_data
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/glyph_data.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace kit {

namespace {

constexpr int kDefaultFace = 0;

// One warning for each face and height that lacks a character (the first
// few such pairs), and the count of every character drawn without a glyph.
struct Warned {
    int face;
    int height;
};
// Filled from the front and never emptied, so a pair is warned about once per run.
Warned g_warned[16];
int g_warnedCount = 0;
std::uint32_t g_missing = 0;

// The face table for the face index at height h; nullptr when the game never
// draws that face at that height.
const glyphs::Face* faceAt(int faceIndex, int h) {
    // kFaces has an entry for each face at each height, so the index serves only to find the name;
    // the entry returned may be another one with that name.
    const char* name = glyphs::kFaces[faceIndex].name;
    for (int i = 0; i < glyphs::kFaceCount; ++i)
        if (glyphs::kFaces[i].height == h && std::strcmp(glyphs::kFaces[i].name, name) == 0)
            return &glyphs::kFaces[i];
    return nullptr;
}

const glyphs::Glyph* glyphOf(const glyphs::Face* face, char32_t cp) {
    const glyphs::Glyph* end = face->glyphs + face->count;
    // The binary search needs the face's glyphs sorted by rising code point. It finds the first
    // one not below cp, which may be a later character, hence the equality test after it.
    const glyphs::Glyph* g =
        std::lower_bound(face->glyphs, end, static_cast<std::uint32_t>(cp),
                         [](const glyphs::Glyph& a, std::uint32_t c) { return a.cp < c; });
    return g != end && g->cp == cp ? g : nullptr;
}

void noteMissing(int faceIndex, int h, char32_t cp) {
    // Counted before the early returns, so characters whose warning is held back are still in the
    // total.
    ++g_missing;
    for (int i = 0; i < g_warnedCount; ++i)
        if (g_warned[i].face == faceIndex && g_warned[i].height == h) return;
    if (g_warnedCount == 16) return;
    g_warned[g_warnedCount++] = Warned{faceIndex, h};
    std::fprintf(stderr, "mazechase: warning: no glyph for U+%04X in the \"%s\" face at height %d\n",
                 static_cast<unsigned>(cp), glyphs::kFaces[faceIndex].name, h);
}

// Decodes one UTF-8 character at *p and moves past it; a malformed byte
// reads as U+FFFD.
char32_t nextChar(const unsigned char** p) {
    // The lead byte gives the length and the top bits, and each following byte adds six more: E2
    // 82 AC starts as 2, becomes 0x82, then 0x20AC.
    const unsigned char* s = *p;
    const unsigned char b = s[0];
    int len = 1;
    char32_t cp = 0xFFFD;
    if (b < 0x80) {
        cp = b;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
    } else {
        *p = s + 1;
        return 0xFFFD;
    }
    for (int i = 1; i < len; ++i) {
        // The closing zero is no continuation byte either, so a sequence cut short at the end of
        // the text stops here and is not read past it. The byte that broke the sequence is left
        // for the next call, which reads it as a character of its own.
        if ((s[i] & 0xC0) != 0x80) {
            *p = s + i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    *p = s + len;
    return cp;
}

// The face the state names, the default one for a value out of range.
int faceIndexOf(const DrawState& s) {
    return s.fontFace >= 0 && s.fontFace < glyphs::kFaceCount ? s.fontFace : kDefaultFace;
}

}  // namespace

namespace detail {
std::uint32_t missingGlyphs() {
    // Only outtextxy adds to this; measuring with textwidth does not.
    return g_missing;
}
}  // namespace detail

void settextstyle(int h, int /*w*/, const char* face) {
    IMAGE* t = detail::target();
    if (t == nullptr) return;
    // A null or unknown name keeps the default face.
    int index = kDefaultFace;
    for (int i = 0; i < glyphs::kFaceCount; ++i)
        if (face != nullptr && std::strcmp(face, glyphs::kFaces[i].name) == 0) index = i;
    // The style is stored in the image being drawn to, so after SetWorkingImage the other image's
    // own style applies.
    t->state.textHeight = h;
    t->state.fontFace = index;
}

int textwidth(const char* text) {
    const IMAGE* img = detail::target();
    if (img == nullptr || text == nullptr) return 0;
    const int h = img->state.textHeight;
    const glyphs::Face* face = faceAt(faceIndexOf(img->state), h);
    int width = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const char32_t cp = nextChar(&p);
        // Control characters, line breaks among them, take no width. outtextxy skips them in the
        // same way, and the h / 2 for a missing glyph is shared too, so the measured width matches
        // what is drawn.
        if (cp < 0x20) continue;
        const glyphs::Glyph* g = face != nullptr ? glyphOf(face, cp) : nullptr;
        width += g != nullptr ? g->advance : h / 2;
    }
    return width;
}

void outtextxy(int x, int y, const char* text) {
    IMAGE* img = detail::target();
    if (img == nullptr || text == nullptr) return;
    const DrawState& s = img->state;
    const int faceIndex = faceIndexOf(s);
    const int h = s.textHeight;
    const glyphs::Face* face = faceAt(faceIndex, h);
    // Every character stands on the face's baseline.
    const int baseline = y + (face != nullptr ? face->ascent : h * 4 / 5);
    const int iw = img->getwidth();
    const int ih = img->getheight();
    // When img is the window surface, this holds its lock until the whole text is drawn. As exact
    // is not called, the guard then marks the entire surface as changed.
    detail::SurfaceGuard guard(img);
    int penX = x;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const char32_t cp = nextChar(&p);
        if (cp < 0x20) continue;
        const glyphs::Glyph* g = face != nullptr ? glyphOf(face, cp) : nullptr;
        if (g == nullptr) noteMissing(faceIndex, h, cp);
        const int advance = g != nullptr ? g->advance : h / 2;
        // The background is filled one character at a time, just before its glyph, so a part of
        // the previous glyph that reaches past its advance is painted over.
        if (s.bkMode == OPAQUE) {
            for (int yy = std::max(y, 0); yy < std::min(y + h, ih); ++yy)
                for (int xx = std::max(penX, 0); xx < std::min(penX + advance, iw); ++xx)
                    img->pixels()[static_cast<std::size_t>(yy) * iw + xx] = s.bkColor;
        }
        if (g != nullptr) {
            const int gx = penX + g->left;
            const int gy = baseline - g->top;
            // A run is three bytes: row, first column and length, counted from the glyph's top
            // left corner. firstRun counts runs, hence the factor of 3.
            const std::uint8_t* run = glyphs::kRuns + static_cast<std::size_t>(g->firstRun) * 3;
            for (int k = 0; k < g->runCount; ++k, run += 3) {
                const int py = gy + run[0];
                if (py < 0 || py >= ih) continue;
                // Each run is cut to the image: 5 pixels starting at column 98 of a 100 wide image
                // become columns 98 and 99. A run wholly outside ends with x0 >= x1 and must be
                // skipped, as std::fill needs a range in order.
                const int x0 = std::max(gx + run[1], 0);
                const int x1 = std::min(gx + run[1] + run[2], iw);
                if (x0 < x1)
                    std::fill(img->pixels() + static_cast<std::size_t>(py) * iw + x0,
                              img->pixels() + static_cast<std::size_t>(py) * iw + x1, s.textColor);
            }
        }
        // A character without a glyph moves the pen as well, leaving a gap half the text height
        // wide.
        penX += advance;
    }
}

}  // namespace kit
