// glyphs.cpp -- the black-hole, sword and poison glyphs with their random sparkles
#include "render/glyphs.h"

#include <cmath>

#include "kit/kit.h"
#include "render/colors.h"
#include "world/numbers.h"

namespace {

// The cell being drawn into, for the margin tests.
struct CellBox {
    std::int32_t x;
    std::int32_t y;
    std::int32_t size;
};

// Plots (px, py) only when it lies strictly inside the cell shrunk by margin on every side.
void plotInside(const CellBox& box, std::int32_t margin, std::int32_t px, std::int32_t py,
                std::uint32_t color) {
    if (box.x + margin < px && px < box.x + box.size - margin && box.y + margin < py &&
        py < box.y + box.size - margin) {
        kit::putpixel(px, py, color);
    }
}

// An angle in whole degrees as the glyphs use it: the radian value is worked
// out in double precision and kept in single precision.
float radians(std::int32_t degrees) {
    return static_cast<float>(degrees * 3.14159 / 180);
}

// Offsets from the centre at an angle and radius, truncated towards zero.
std::int32_t offsetX(float angle, double radius) {
    return static_cast<std::int32_t>(std::cos(static_cast<double>(angle)) * radius);
}
std::int32_t offsetY(float angle, double radius) {
    return static_cast<std::int32_t>(std::sin(static_cast<double>(angle)) * radius);
}

// The black hole's rings: every 5 degrees.
constexpr std::int32_t kRingAngles = 72;
// The spiral's parameter t runs in single precision from 0 in steps of 0.1
// while below three turns.
constexpr double kSpiralTurns = 6 * 3.14159;
constexpr std::int32_t kSpiralCapacity = 200;

// Cosines and sines of the black hole's ring angles and spiral steps. They
// depend on nothing but the fixed angles, so they are worked out once, on the
// first drawing, and only read afterwards: every black hole of every frame
// would otherwise take the same 261 of them afresh.
struct BlackHoleTrig {
    double ringCos[kRingAngles];
    double ringSin[kRingAngles];
    float spiralT[kSpiralCapacity];
    double spiralCos[kSpiralCapacity];
    double spiralSin[kSpiralCapacity];
    std::int32_t spiralSteps = 0;

    BlackHoleTrig() {
        for (std::int32_t i = 0; i < kRingAngles; ++i) {
            const float angle = radians(i * 5);
            ringCos[i] = std::cos(static_cast<double>(angle));
            ringSin[i] = std::sin(static_cast<double>(angle));
        }
        for (float t = 0; t < kSpiralTurns && spiralSteps < kSpiralCapacity;
             t = static_cast<float>(t + 0.1)) {
            spiralT[spiralSteps] = t;
            spiralCos[spiralSteps] = std::cos(static_cast<double>(t));
            spiralSin[spiralSteps] = std::sin(static_cast<double>(t));
            ++spiralSteps;
        }
    }
};

const BlackHoleTrig& blackHoleTrig() {
    static const BlackHoleTrig trig;
    return trig;
}

// A drawing without random parts, made once per cell size and then copied:
// the glyphs' bodies are the same in every cell and every frame, only their
// sparkles change. The drawing is made twice, over two backgrounds that no
// drawing uses; where the two agree the drawing set the pixel, elsewhere the
// stamp holds kUnwritten and leaves the cell as it is. Drawings only set
// pixels, so the copy leaves exactly what the drawing would; it is made with
// the solid 1-pixel pen that the composition draws glyphs with.
constexpr std::uint32_t kUnwritten = 0xFFFFFFFF;
constexpr std::uint32_t kBackgroundA = 0xFF000001;
constexpr std::uint32_t kBackgroundB = 0xFF000002;
constexpr std::int32_t kStampMargin = 2;  // round the cell's square, for safety

struct Stamp {
    std::int32_t size = -1;
    kit::IMAGE image;  // the box of the pixels set, from (left, top) of the cell
    std::int32_t left = 0;
    std::int32_t top = 0;
};

using CellDrawing = void (*)(std::int32_t x, std::int32_t y, std::int32_t size);

void makeStamp(Stamp* stamp, CellDrawing drawing, std::int32_t size) {
    const std::int32_t side = size + 1 + 2 * kStampMargin;
    const std::size_t n = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    kit::IMAGE a(side, side);
    kit::IMAGE b(side, side);
    std::uint32_t* pa = a.pixels();
    std::uint32_t* pb = b.pixels();
    for (std::size_t i = 0; i < n; ++i) {
        pa[i] = kBackgroundA;
        pb[i] = kBackgroundB;
    }
    kit::IMAGE* working = kit::GetWorkingImage();
    for (kit::IMAGE* scratch : {&a, &b}) {
        kit::SetWorkingImage(scratch);
        drawing(kStampMargin, kStampMargin, size);
    }
    kit::SetWorkingImage(working);
    // The box of the pixels the drawing set, copied into the stamp.
    const std::uint32_t* pa2 = a.pixels();
    const std::uint32_t* pb2 = b.pixels();
    std::int32_t l = side, t = side, r = -1, btm = -1;
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t x = 0; x < side; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * side + x;
            if (pa2[i] != pb2[i]) continue;
            l = x < l ? x : l;
            r = x > r ? x : r;
            t = y < t ? y : t;
            btm = y > btm ? y : btm;
        }
    }
    stamp->size = size;
    if (r < 0) {
        stamp->image = kit::IMAGE(0, 0);
        return;
    }
    stamp->image = kit::IMAGE(r - l + 1, btm - t + 1);
    stamp->left = l - kStampMargin;
    stamp->top = t - kStampMargin;
    std::uint32_t* out = stamp->image.pixels();
    for (std::int32_t y = t; y <= btm; ++y) {
        for (std::int32_t x = l; x <= r; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * side + x;
            *out++ = pa2[i] == pb2[i] ? pa2[i] : kUnwritten;
        }
    }
}

// What drawing(x, y, size) draws, from the stamp made for the size.
void stampBody(Stamp* stamp, CellDrawing drawing, std::int32_t x, std::int32_t y, std::int32_t size) {
    if (stamp->size != size) makeStamp(stamp, drawing, size);
    kit::putimageTransparent(x + stamp->left, y + stamp->top, &stamp->image, kUnwritten);
}

// Width of the sword blade's row i of length rows with a base width q.
std::int32_t bladeWidth(std::int32_t i, std::int32_t length, std::int32_t q) {
    return static_cast<std::int32_t>((1 - i * 0.6 / length) * q);
}

// The black hole without its sparkles: rings, spiral and core.
void blackHoleBody(std::int32_t x, std::int32_t y, std::int32_t size) {
    const CellBox box = {x, y, size};
    const std::int32_t cx = x + size / 2;
    const std::int32_t cy = y + size / 2;
    const std::int32_t outer = size / 2 - 2;

    const BlackHoleTrig& trig = blackHoleTrig();
    for (std::int32_t r = outer; r > 0; r -= 2) {
        std::uint32_t color = kBlack;
        if (r > 0.7 * outer) {
            color = kDarkGrey;
        } else if (r > 0.4 * outer) {
            color = kMagenta;
        } else if (r > 0.2 * outer) {
            color = kLightMagenta;
        }
        for (std::int32_t i = 0; i < kRingAngles; ++i) {
            const auto dx = static_cast<std::int32_t>(trig.ringCos[i] * r);
            const auto dy = static_cast<std::int32_t>(trig.ringSin[i] * r);
            plotInside(box, 1, cx + dx, cy + dy, color);
        }
    }

    for (std::int32_t i = 0; i < trig.spiralSteps; ++i) {
        const float rho = static_cast<float>((1 - trig.spiralT[i] / kSpiralTurns) * (0.8 * outer));
        if (rho < 2) continue;
        const auto dx = static_cast<std::int32_t>(trig.spiralCos[i] * rho);
        const auto dy = static_cast<std::int32_t>(trig.spiralSin[i] * rho);
        plotInside(box, 2, cx + dx, cy + dy, kWhite);
    }

    const std::int32_t core = outer / 3;
    for (std::int32_t dy = -core; dy <= core; ++dy) {
        for (std::int32_t dx = -core; dx <= core; ++dx) {
            if (dx * dx + dy * dy <= core * core) plotInside(box, 0, cx + dx, cy + dy, kBlack);
        }
    }
}

// The sword without its sparkles. Leaves fill colour yellow, pen and text dark red.
void swordBody(std::int32_t x, std::int32_t y, std::int32_t size) {
    const std::int32_t cx = x + size / 2;
    const std::int32_t cy = y + size / 2;
    const std::int32_t a = size / 5;
    const std::int32_t b = size / 3;
    const std::int32_t h = size / 2;
    const std::int32_t q = size / 6;
    const std::int32_t length = size / 2 + 4;
    const std::int32_t top = cy - length / 2;

    kit::setfillcolor(kBrown);
    kit::solidrectangle(cx - a, cy + b / 2, cx + a, cy + b);

    kit::setcolor(kDarkGrey);
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t gy = cy + b / 2 + (b / 3) * i;
        kit::line(cx - a, gy, cx + a, gy);
    }

    const std::int32_t pommelY = cy + (3 * b) / 4;
    for (std::int32_t dy = -2; dy <= 2; ++dy) {
        for (std::int32_t dx = -2; dx <= 2; ++dx) {
            if (dx * dx + dy * dy <= 4) kit::putpixel(cx + dx, pommelY + dy, kYellow);
        }
    }

    kit::setfillcolor(kYellow);
    kit::solidrectangle(cx - h, cy - q, cx + h, cy + q);

    kit::setcolor(kDarkRed);
    kit::circle(cx - h / 2, cy, 2);
    kit::circle(cx + h / 2, cy, 2);
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            if (absValue(dx) + absValue(dy) > 1) continue;
            kit::putpixel(cx - h / 2 + dx, cy + dy, kDarkRed);
            kit::putpixel(cx + h / 2 + dx, cy + dy, kDarkRed);
        }
    }

    for (std::int32_t i = 0; i < length; ++i) {
        const std::int32_t w = bladeWidth(i, length, q);
        const std::uint32_t color = i < length / 3 ? kWhite : kLightGrey;
        for (std::int32_t px = cx - w / 2; px <= cx + w / 2; ++px) kit::putpixel(px, top + i, color);
    }
    for (std::int32_t i = 2; i <= length - 3; ++i) kit::putpixel(cx, top + i, kWhite);
    for (std::int32_t i = 0; i < length; i += 2) {
        const std::int32_t w = bladeWidth(i, length, q);
        kit::putpixel(cx - w / 2, top + i, kWhite);
        kit::putpixel(cx + w / 2, top + i, kWhite);
    }

    const std::int32_t tipY = top - 2;
    for (std::int32_t dy = -2; dy <= 2; ++dy) {
        for (std::int32_t dx = -2; dx <= 2; ++dx) {
            if (dx * dx + dy * dy <= 4) kit::putpixel(cx + dx, tipY + dy, kLightMagenta);
        }
    }
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            if (absValue(dx) + absValue(dy) <= 1) kit::putpixel(cx + dx, tipY + dy, kWhite);
        }
    }
}

// The poison's disc, drawn before its drops and sparkles.
void poisonDisc(std::int32_t x, std::int32_t y, std::int32_t size) {
    const CellBox box = {x, y, size};
    const std::int32_t cx = x + size / 2;
    const std::int32_t cy = y + size / 2;
    const std::int32_t radius = size / 3;
    const std::int32_t limit = radius * radius;

    for (std::int32_t dy = -radius; dy <= radius; ++dy) {
        for (std::int32_t dx = -radius; dx <= radius; ++dx) {
            const std::int32_t d = dx * dx + dy * dy;
            if (d > limit) continue;
            const std::uint32_t color = d < limit / 4 ? kLightGreen : d < limit / 2 ? kGreen : kDarkGrey;
            plotInside(box, 0, cx + dx, cy + dy, color);
        }
    }
}

// The poison's eight outline points, drawn over its sparkles.
void poisonOutline(std::int32_t x, std::int32_t y, std::int32_t size) {
    const CellBox box = {x, y, size};
    const std::int32_t cx = x + size / 2;
    const std::int32_t cy = y + size / 2;
    const std::int32_t radius = size / 3;
    for (std::int32_t a = 0; a < 360; a += 45) {
        const float angle = radians(a);
        plotInside(box, 0, cx + offsetX(angle, radius), cy + offsetY(angle, radius), kLightGreen);
    }
}

// ---- sparkles ----------------------------------------------------------------

// Sets a sparkle's pixel and notes it.
void sparkle(Sparkles* noted, std::int32_t px, std::int32_t py, std::uint32_t color) {
    kit::putpixel(px, py, color);
    if (noted != nullptr && noted->count < kMaxSparkles) {
        noted->x[noted->count] = static_cast<std::int16_t>(px);
        noted->y[noted->count] = static_cast<std::int16_t>(py);
        ++noted->count;
    }
}

void blackHoleSparkles(std::int32_t x, std::int32_t y, std::int32_t size, Sparkles* noted) {
    const std::int32_t cx = x + size / 2;
    const std::int32_t cy = y + size / 2;
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t px = cx - 4 + kit::rand() % 9;
        const std::int32_t py = cy - 4 + kit::rand() % 9;
        // Strictly inside the cell shrunk by 2, as plotInside tests.
        if (x + 2 < px && px < x + size - 2 && y + 2 < py && py < y + size - 2)
            sparkle(noted, px, py, kWhite);
    }
}

void swordSparkles(std::int32_t x, std::int32_t y, std::int32_t size, Sparkles* noted) {
    kit::setfillcolor(kYellow);  // as the body's drawing leaves them
    kit::setcolor(kDarkRed);
    const std::int32_t cx = x + size / 2;
    const std::int32_t cy = y + size / 2;
    const std::int32_t length = size / 2 + 4;
    const std::int32_t tipY = cy - length / 2 - 2;
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t dx = kit::rand() % 5 - 2;
        const std::int32_t dy = -2 - kit::rand() % 3;
        if (absValue(dx) + absValue(dy) <= 3) sparkle(noted, cx + dx, tipY + dy, kLightMagenta);
    }
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t sx = cx - 2 + kit::rand() % 5;
        const std::int32_t sy = cy - length / 4 + kit::rand() % (length / 2);
        if (kit::rand() % 3 == 0) sparkle(noted, sx, sy, kLightBlue);
    }
}

void poisonSparkles(std::int32_t x, std::int32_t y, std::int32_t size, Sparkles* noted) {
    const std::int32_t cx = x + size / 2;
    const std::int32_t cy = y + size / 2;
    const std::int32_t radius = size / 3;
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t px = cx - 2 + kit::rand() % 5;
        const std::int32_t py = cy + radius + 1 + kit::rand() % 3;
        sparkle(noted, px, py, kGreen);
    }
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t px = cx - 3 + kit::rand() % 7;
        const std::int32_t py = cy - 3 + kit::rand() % 7;
        if (kit::rand() % 2 == 0) sparkle(noted, px, py, kWhite);
    }
}

// A glyph as its body under its sparkles and what is drawn over them.
struct GlyphParts {
    CellDrawing body;
    void (*sparkles)(std::int32_t x, std::int32_t y, std::int32_t size, Sparkles* noted);
    CellDrawing over;  // nullptr: nothing
};
constexpr GlyphParts kGlyphParts[3] = {
    {blackHoleBody, blackHoleSparkles, nullptr},
    {swordBody, swordSparkles, nullptr},
    {poisonDisc, poisonSparkles, poisonOutline},
};

// The stamps of each glyph's body and of what goes over its sparkles; never
// destroyed, as kit-wide objects are not.
Stamp* stamps() {
    static Stamp* made = new Stamp[6];
    return made;
}

// Sets (px, py) to the stamp's pixel there, if the stamp sets it.
void stampPixel(const Stamp& stamp, std::int32_t x, std::int32_t y, std::int32_t px, std::int32_t py) {
    const std::int32_t ix = px - x - stamp.left;
    const std::int32_t iy = py - y - stamp.top;
    if (ix < 0 || iy < 0 || ix >= stamp.image.getwidth() || iy >= stamp.image.getheight()) return;
    const std::uint32_t c = stamp.image.at(ix, iy);
    if (c != kUnwritten) kit::putpixel(px, py, c);
}

}  // namespace

void drawGlyph(GlyphKind kind, std::int32_t x, std::int32_t y, std::int32_t size, Sparkles* noted) {
    const GlyphParts& parts = kGlyphParts[kind];
    Stamp* made = stamps() + 2 * kind;
    if (noted != nullptr) noted->count = 0;
    stampBody(&made[0], parts.body, x, y, size);
    parts.sparkles(x, y, size, noted);
    if (parts.over != nullptr) stampBody(&made[1], parts.over, x, y, size);
}

void drawGlyphSparkles(GlyphKind kind, std::int32_t x, std::int32_t y, std::int32_t size, Sparkles* noted) {
    const GlyphParts& parts = kGlyphParts[kind];
    Stamp* made = stamps() + 2 * kind;
    if (made[0].size != size || (parts.over != nullptr && made[1].size != size)) {
        drawGlyph(kind, x, y, size, noted);  // not drawn at this size before: there is nothing to mend
        return;
    }
    for (std::int32_t i = 0; i < noted->count; ++i) {
        stampPixel(made[0], x, y, noted->x[i], noted->y[i]);
        if (parts.over != nullptr) stampPixel(made[1], x, y, noted->x[i], noted->y[i]);
    }
    noted->count = 0;
    parts.sparkles(x, y, size, noted);
    if (parts.over != nullptr) {
        for (std::int32_t i = 0; i < noted->count; ++i) stampPixel(made[1], x, y, noted->x[i], noted->y[i]);
    }
}

void drawBlackHole(std::int32_t x, std::int32_t y, std::int32_t size) {
    drawGlyph(kBlackHoleGlyph, x, y, size, nullptr);
}

void drawSword(std::int32_t x, std::int32_t y, std::int32_t size) {
    drawGlyph(kSwordGlyph, x, y, size, nullptr);
}

void drawPoison(std::int32_t x, std::int32_t y, std::int32_t size) {
    drawGlyph(kPoisonGlyph, x, y, size, nullptr);
}

FrameRect glyphReach(std::int32_t x, std::int32_t y, std::int32_t size) {
    return {x, y, x + size, y + size};
}
