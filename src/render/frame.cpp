// frame.cpp -- the back buffer, the composition of a frame and its copy to the window
#include "render/frame.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "render/colors.h"
#include "render/glyphs.h"
#include "render/panel.h"
#include "render/sprites.h"
#include "world/actors.h"
#include "world/maze.h"

kit::IMAGE* pBackBuffer = nullptr;

namespace {

// Draws a horizontal or vertical line of the pen, only where it lies inside q.
void lineWithin(const FrameRect& q, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const FrameRect part = rectMeet(q, {x1, y1, x2, y2});
    if (!rectEmpty(part)) kit::line(part.l, part.t, part.r, part.b);
}

// The ground of a frame, only inside q: the background right of and below the
// cell fills, and the cell pass. The cell pass fills every cell dark grey one
// pixel larger than the cell (to its right and below), then draws its walls
// in the order top, right, bottom, left, cells row by row. A later cell's
// fill covers what an earlier cell drew on their shared edge, so a pixel ends
// up white exactly when the last cell whose fill reaches it, the cell
// (min(y / cs, rows - 1), min(x / cs, cols - 1)), has a wall line through it.
// So the maze area is filled once and, of each cell's walls, only the pixels
// that no later fill covers are drawn: the same picture, without writing most
// pixels twice, and the background is cleared only outside the fills. Wants
// the pen white, solid and 1 pixel thick.
void drawGroundWithin(const Maze* maze, const FrameRect& q) {
    const std::int32_t cs = maze->cellSize;
    const std::int32_t right = maze->cols * cs;
    const std::int32_t bottom = maze->rows * cs;
    const std::int32_t w = pBackBuffer->getwidth();
    const std::int32_t h = pBackBuffer->getheight();
    const FrameRect aside[2] = {rectMeet(q, {right + 1, 0, w - 1, bottom}),
                                rectMeet(q, {0, bottom + 1, w - 1, h - 1})};
    kit::setfillcolor(pBackBuffer->state.bkColor);
    for (const FrameRect& part : aside) {
        if (!rectEmpty(part)) kit::solidrectangle(part.l, part.t, part.r, part.b);
    }
    const FrameRect m = rectMeet(q, {0, 0, right, bottom});
    if (rectEmpty(m)) return;
    kit::setfillcolor(kDarkGrey);
    kit::solidrectangle(m.l, m.t, m.r, m.b);
    // Cell (r, c) keeps wall pixels in [c cs, c cs + cs] x [r cs, r cs + cs].
    const std::int32_t r0 = m.t / cs > 0 ? m.t / cs - 1 : 0;
    const std::int32_t c0 = m.l / cs > 0 ? m.l / cs - 1 : 0;
    const std::int32_t r1 = m.b / cs < maze->rows - 1 ? m.b / cs : maze->rows - 1;
    const std::int32_t c1 = m.r / cs < maze->cols - 1 ? m.r / cs : maze->cols - 1;
    for (std::int32_t r = r0; r <= r1; ++r) {
        const bool lastRow = r == maze->rows - 1;
        for (std::int32_t c = c0; c <= c1; ++c) {
            const bool lastCol = c == maze->cols - 1;
            const Cell* cell = &maze->cells[r][c];
            const std::int32_t x = c * cs;
            const std::int32_t y = r * cs;
            // Ends of the kept parts: the far corner stays only where no later cell follows.
            const std::int32_t xEnd = lastCol ? x + cs : x + cs - 1;
            const std::int32_t yEnd = lastRow ? y + cs : y + cs - 1;
            if (cell->walls[kUp]) lineWithin(m, x, y, xEnd, y);
            if (cell->walls[kRight] && lastCol) lineWithin(m, x + cs, y, x + cs, yEnd);
            if (cell->walls[kDown] && lastRow) lineWithin(m, x, y + cs, xEnd, y + cs);
            if (cell->walls[kLeft]) lineWithin(m, x, y, x, yEnd);
        }
    }
}

// The colour drawGroundWithin gives the one pixel (x, y): white on a wall line
// that the last cell whose fill reaches the pixel keeps, dark grey elsewhere
// in the maze area, the background outside it.
std::uint32_t groundPixel(const Maze* maze, std::int32_t x, std::int32_t y) {
    const std::int32_t cs = maze->cellSize;
    if (x > maze->cols * cs || y > maze->rows * cs) return pBackBuffer->state.bkColor;
    const std::int32_t r = y / cs < maze->rows - 1 ? y / cs : maze->rows - 1;
    const std::int32_t c = x / cs < maze->cols - 1 ? x / cs : maze->cols - 1;
    const Cell* cell = &maze->cells[r][c];
    const std::int32_t lx = x - c * cs;
    const std::int32_t ly = y - r * cs;
    const bool onWall = (cell->walls[kUp] && ly == 0) || (cell->walls[kLeft] && lx == 0) ||
                        (cell->walls[kRight] && lx == cs) || (cell->walls[kDown] && ly == cs);
    return onWall ? kWhite : kDarkGrey;
}

// The sparkles each cell's glyph showed in the last frame (of the last kind
// drawn there), so that the next frame can draw them anew where nothing else
// changed.
Sparkles lastSparkles[kMaxRows][kMaxCols];

// One glyph pass: every cell whose flag (picked by member) is set, row by row.
void drawItemPass(const Maze* maze, std::int32_t Cell::*flag, GlyphKind kind) {
    const std::int32_t cs = maze->cellSize;
    for (std::int32_t r = 0; r < maze->rows; ++r) {
        for (std::int32_t c = 0; c < maze->cols; ++c) {
            if (maze->cells[r][c].*flag) drawGlyph(kind, c * cs, r * cs, cs, &lastSparkles[r][c]);
        }
    }
}

// A marker square of half a cell's side, a quarter cell in from the corner.
FrameRect markerSquare(const Maze* maze, std::int32_t row, std::int32_t col) {
    const std::int32_t cs = maze->cellSize;
    const std::int32_t x = col * cs + cs / 4;
    const std::int32_t y = row * cs + cs / 4;
    return {x, y, x + cs / 2, y + cs / 2};
}

void drawMarker(const Maze* maze, std::int32_t row, std::int32_t col, std::uint32_t color) {
    const FrameRect square = markerSquare(maze, row, col);
    kit::setfillcolor(color);
    kit::solidrectangle(square.l, square.t, square.r, square.b);
}

// Where a sprite's top-left corner lies on its cell.
std::int32_t spriteX(const Maze* maze, std::int32_t col) {
    return col * maze->cellSize + (maze->cellSize - kSpriteSize) / 2;
}
std::int32_t spriteY(const Maze* maze, std::int32_t row) {
    return row * maze->cellSize + (maze->cellSize - kSpriteSize) / 2;
}

// The countdown digit: its text's top-left corner, its height, and the box
// that a single digit's glyph stays inside (a few pixels to spare round the
// character cell).
constexpr std::int32_t kCountdownHeight = 40;
constexpr std::int32_t kCountdownSpare = 4;
std::int32_t countdownX(const Maze* maze) {
    return maze->cols * maze->cellSize / 2 - 20;
}
std::int32_t countdownY(const Maze* maze) {
    return maze->rows * maze->cellSize / 2 - 20;
}
FrameRect countdownReach(const Maze* maze) {
    const std::int32_t x = countdownX(maze);
    const std::int32_t y = countdownY(maze);
    return {x - kCountdownSpare, y - kCountdownSpare, x + kCountdownHeight + kCountdownSpare,
            y + kCountdownHeight + kCountdownSpare};
}

void drawCountdown(const Maze* maze, std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    kit::settextcolor(kDarkRed);
    kit::settextstyle(kCountdownHeight, 0, "Arial");
    kit::setbkmode(kit::TRANSPARENT);
    kit::outtextxy(countdownX(maze), countdownY(maze), text);
}

// The whole composition from nothing: background, cell pass, the three glyph
// passes, markers, sprites, panel and countdown, in this stacking order.
void composeWhole(const Maze* maze, const Player* player, const Robot* robot, const PanelText* panel,
                  std::int32_t countdownShown, std::int32_t countdownValue) {
    kit::setlinecolor(kWhite);
    kit::setlinestyle(kit::PS_SOLID, 1);
    drawGroundWithin(maze, {0, 0, pBackBuffer->getwidth() - 1, pBackBuffer->getheight() - 1});
    drawItemPass(maze, &Cell::hasBlackHole, kBlackHoleGlyph);
    drawItemPass(maze, &Cell::hasSword, kSwordGlyph);
    drawItemPass(maze, &Cell::hasPoison, kPoisonGlyph);
    drawMarker(maze, maze->startRow, maze->startCol, kGreen);
    drawMarker(maze, maze->endRow, maze->endCol, kDarkRed);

    drawPlayerImage(player, spriteX(maze, player->col), spriteY(maze, player->row));
    if (robot->active) drawRobotImage(robot, spriteX(maze, robot->col), spriteY(maze, robot->row));

    drawPanelText(maze, panel);

    if (countdownShown) drawCountdown(maze, countdownValue);
}

// ---- composing what changed --------------------------------------------------
//
// The back buffer keeps the last frame. A new frame is the same as the last
// one except inside the rectangles where something it is drawn from changed:
// a cell's walls, an actor's place, rings or image, a panel line, the
// countdown, and every glyph cell of this frame and the last (their sparkles
// are drawn anew each time). Those rectangles are composed again: the ground
// (background, cell fills and walls) exactly inside them, then every drawing
// that reaches into them, whole and in the order of the whole composition.
// A drawing that reaches into a rectangle is redrawn whole, so its own reach
// joins the rectangles, until no drawing lies partly inside them; then every
// pixel outside them keeps the last frame's value and every pixel inside gets
// what the whole composition would give. The glyph passes run over every
// glyph as in the whole composition, so the random draws are the same.
//
// A glyph's sparkles change at every frame, its body and its cell's ground
// do not. A cell that holds the one glyph it held, and that no changed
// rectangle and no later drawing reaches, is quiet: only its sparkles are
// drawn anew (drawGlyphSparkles), after the ground is put back where the
// last ones lay. Any other glyph cell is composed again like the rest.

// What a cell draws from: its four walls (bits 0-3 by direction) and its
// items (black hole, sword, poison).
constexpr std::uint8_t kBlackHoleBit = 0x10;
constexpr std::uint8_t kSwordBit = 0x20;
constexpr std::uint8_t kPoisonBit = 0x40;
constexpr std::uint8_t kItemBits = kBlackHoleBit | kSwordBit | kPoisonBit;

std::uint8_t cellLook(const Cell* cell) {
    // Without branches: the scan of the grid reads every cell at every frame.
    const std::uint32_t look = static_cast<std::uint32_t>(cell->walls[kUp] != 0) |
                               static_cast<std::uint32_t>(cell->walls[kRight] != 0) << 1 |
                               static_cast<std::uint32_t>(cell->walls[kDown] != 0) << 2 |
                               static_cast<std::uint32_t>(cell->walls[kLeft] != 0) << 3 |
                               (cell->hasBlackHole != 0 ? kBlackHoleBit : 0u) |
                               (cell->hasSword != 0 ? kSwordBit : 0u) |
                               (cell->hasPoison != 0 ? kPoisonBit : 0u);
    return static_cast<std::uint8_t>(look);
}

static_assert(kMaxCols <= 64, "a row's item cells are one 64-bit mask");

// The first column from c on whose bit is set in cols, or kMaxCols past the last.
std::int32_t nextColumn(std::uint64_t cols, std::int32_t c) {
    const std::uint64_t from = c < 64 ? cols >> c << c : 0;
    return from != 0 ? std::countr_zero(from) : kMaxCols;
}

// What an actor's drawing depends on, besides its image.
struct ActorLook {
    std::int32_t shown;
    std::int32_t row;
    std::int32_t col;
    std::int32_t rings[3];
};

bool sameLook(const ActorLook& a, const ActorLook& b) {
    return a.shown == b.shown && a.row == b.row && a.col == b.col && a.rings[0] == b.rings[0] &&
           a.rings[1] == b.rings[1] && a.rings[2] == b.rings[2];
}

ActorLook playerLook(const Player* player) {
    return {1, player->row, player->col, {player->hasSword, player->isPoisoned, player->isBoosting}};
}

ActorLook robotLook(const Robot* robot) {
    if (!robot->active) return {0, 0, 0, {0, 0, 0}};
    return {1, robot->row, robot->col, {robot->speedDoubled, robot->isPoisoned, robot->isBoosting}};
}

constexpr FrameRect kNowhere = {0, 0, -1, -1};

FrameRect playerReach(const Maze* maze, const Player* player) {
    return playerImageReach(player, spriteX(maze, player->col), spriteY(maze, player->row));
}

FrameRect robotReach(const Maze* maze, const Robot* robot) {
    if (!robot->active) return kNowhere;
    return robotImageReach(robot, spriteX(maze, robot->col), spriteY(maze, robot->row));
}

using SpriteImage = std::uint32_t[kSpriteSize][kSpriteSize];

// The last composed frame: what it was drawn from and where its drawings lie.
struct LastFrame {
    bool valid;
    const kit::IMAGE* image;
    std::uint32_t imageChanges;  // the buffer's change count right after it
    std::int32_t width;
    std::int32_t height;
    std::int32_t rows;
    std::int32_t cols;
    std::int32_t cellSize;
    std::int32_t startRow;
    std::int32_t startCol;
    std::int32_t endRow;
    std::int32_t endCol;
    std::uint8_t cells[kMaxRows][kMaxCols];  // cellLook of each cell
    Cell raw[kMaxRows][kMaxCols];            // each cell's bytes
    std::uint64_t itemCols[kMaxRows];        // bit c: cells[r][c] holds an item
    ActorLook player;
    ActorLook robot;
    FrameRect playerReach;
    FrameRect robotReach;
    SpriteImage playerImage;
    SpriteImage robotImage;
    PanelText panel;
    std::int32_t countdownShown;
    std::int32_t countdownValue;
};
LastFrame last;
// Places drawn over the last frame since its composition (drawPlayerOverFrame).
constexpr std::int32_t kMaxDrawnOver = 16;
FrameRect drawnOver[kMaxDrawnOver];
std::int32_t drawnOverCount = 0;
std::int32_t wholeFrames = 0;

// What changed in the back buffer since its last present: the parts noted
// here, or all of it; valid while the buffer's change count is the one noted.
constexpr std::int32_t kMaxUnshown = 64;
struct Unshown {
    kit::RECT parts[kMaxUnshown];
    std::int32_t count;
    bool all;
    const kit::IMAGE* image;
    std::uint32_t imageChanges;
};
Unshown unshown = {{}, 0, true, nullptr, 0};

void noteUnshown(const FrameRect& r) {
    if (unshown.count == kMaxUnshown) {
        unshown.all = true;
        return;
    }
    unshown.parts[unshown.count++] = {r.l, r.t, r.r, r.b};
}
CompositionCounts counts = {0, 0};

// Past this many cells with new walls (a new maze), the whole frame is cheaper.
constexpr std::int32_t kMaxWallCells = 24;

// The rectangles of a frame that are composed again, clipped to the buffer.
constexpr std::int32_t kMaxRects = 128;
struct Changes {
    FrameRect bounds;
    FrameRect rects[kMaxRects];
    std::int32_t count;
    bool overflow;  // more than fit: the whole frame instead

    FrameRect all;  // the box round every rectangle, for a quick miss

    static std::int64_t areaOf(const FrameRect& r) {
        return static_cast<std::int64_t>(r.r - r.l + 1) * (r.b - r.t + 1);
    }

    // Joins r with a rectangle it overlaps when the join is no larger than
    // the two apart, so that the ground is not drawn twice where they meet.
    void add(const FrameRect& r) {
        FrameRect clipped = rectMeet(r, bounds);
        if (rectEmpty(clipped)) return;
        for (std::int32_t i = 0; i < count; ++i) {
            if (rectHolds(rects[i], clipped)) return;
            if (!rectsMeet(rects[i], clipped)) continue;
            const FrameRect joined = rectJoin(rects[i], clipped);
            if (areaOf(joined) > areaOf(rects[i]) + areaOf(clipped)) continue;
            // The join replaces rects[i] and may now hold or meet others.
            rects[i] = rects[--count];
            clipped = joined;
            i = -1;
        }
        if (count == kMaxRects) {
            overflow = true;
            return;
        }
        rects[count++] = clipped;
        all = rectJoin(all, clipped);
    }

    bool meets(const FrameRect& r) const {
        if (!rectsMeet(all, r)) return false;
        for (std::int32_t i = 0; i < count; ++i) {
            if (rectsMeet(rects[i], r)) return true;
        }
        return false;
    }

    std::int64_t area() const {
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < count; ++i) sum += areaOf(rects[i]);
        return sum;
    }
};

// The drawings after the glyph passes, each redrawn whole when it reaches
// into the changed rectangles; the glyphs are redrawn every frame.
enum Overlay : std::int32_t {
    kStartMarker,
    kExitMarker,
    kPlayerSprite,
    kRobotSprite,
    kCountdownDigit,
    kFirstPanelLine,
    kOverlays = kFirstPanelLine + kPanelLines
};

// The cells that hold an item of each kind, row by row, as the glyph passes
// take them; filled by the plan's scan of the grid.
constexpr std::int32_t kMaxGlyphCells = kMaxRows * kMaxCols;
struct GlyphCells {
    std::int16_t row[kMaxGlyphCells];
    std::int16_t col[kMaxGlyphCells];
    std::uint8_t quiet[kMaxGlyphCells];  // only the sparkles change (see planChanges)
    std::int32_t count;
};

struct Plan {
    Changes changes;
    FrameRect reach[kOverlays];
    bool redraw[kOverlays];
    GlyphCells glyphs[3];  // black holes, swords, poisons
};

void addGlyphCell(GlyphCells* cells, std::int32_t r, std::int32_t c, bool quiet) {
    cells->row[cells->count] = static_cast<std::int16_t>(r);
    cells->col[cells->count] = static_cast<std::int16_t>(c);
    cells->quiet[cells->count] = quiet ? 1 : 0;
    ++cells->count;
}

FrameRect sparklesBox(const Sparkles* s) {
    FrameRect box = {0, 0, -1, -1};
    for (std::int32_t i = 0; i < s->count; ++i) box = rectJoin(box, {s->x[i], s->y[i], s->x[i], s->y[i]});
    return box;
}

bool lastFrameStands(const Maze* maze) {
    return last.valid && last.image == pBackBuffer && last.imageChanges == pBackBuffer->changes() &&
           last.width == pBackBuffer->getwidth() && last.height == pBackBuffer->getheight() &&
           last.rows == maze->rows && last.cols == maze->cols && last.cellSize == maze->cellSize &&
           last.startRow == maze->startRow && last.startCol == maze->startCol &&
           last.endRow == maze->endRow && last.endCol == maze->endCol;
}

// Works out what to compose again; false when the whole frame should be.
bool planChanges(const Maze* maze, const Player* player, const Robot* robot, const PanelText* panel,
                 std::int32_t countdownShown, std::int32_t countdownValue, Plan* plan) {
    if (wholeFrames || !lastFrameStands(maze)) return false;
    if (countdownShown && (countdownValue < 0 || countdownValue > 9)) return false;
    const std::int32_t cs = maze->cellSize;
    Changes* changes = &plan->changes;
    changes->bounds = {0, 0, pBackBuffer->getwidth() - 1, pBackBuffer->getheight() - 1};
    changes->count = 0;
    changes->overflow = false;
    changes->all = kNowhere;

    // The grid: cells with new walls, and the glyph cells of this frame and
    // the last. What a cell draws from is noted for the next frame on the way
    // (a plan that gives up leads to the whole composition, which notes it all).
    // A row whose cells hold the very bytes they held gives the looks it gave,
    // so only its glyph cells are visited; any other row is read cell by cell.
    std::int32_t wallCells = 0;
    for (GlyphCells& kind : plan->glyphs) kind.count = 0;
    const std::size_t rowBytes = static_cast<std::size_t>(maze->cols) * sizeof(Cell);
    for (std::int32_t r = 0; r < maze->rows; ++r) {
        const bool sameRow = std::memcmp(maze->cells[r], last.raw[r], rowBytes) == 0;
        if (!sameRow) std::memcpy(last.raw[r], maze->cells[r], rowBytes);
        std::uint64_t itemCols = 0;
        for (std::int32_t c = sameRow ? nextColumn(last.itemCols[r], 0) : 0; c < maze->cols;
             c = sameRow ? nextColumn(last.itemCols[r], c + 1) : c + 1) {
            const std::uint8_t before = last.cells[r][c];
            const std::uint8_t now = sameRow ? before : cellLook(&maze->cells[r][c]);
            if ((now & kItemBits) != 0) itemCols |= std::uint64_t{1} << c;
            if (now == before && (now & kItemBits) == 0) continue;
            last.cells[r][c] = now;
            if (((now ^ before) & ~kItemBits) != 0 && ++wallCells > kMaxWallCells) return false;
            // A cell that holds the one glyph it held is quiet unless
            // something else reaches it (settled below): only its sparkles
            // change. Any other cell is composed again.
            const std::uint8_t items = now & kItemBits;
            const bool quiet =
                now == before && (items == kBlackHoleBit || items == kSwordBit || items == kPoisonBit);
            if (!quiet) changes->add(glyphReach(c * cs, r * cs, cs));
            if (now & kBlackHoleBit) addGlyphCell(&plan->glyphs[0], r, c, quiet);
            if (now & kSwordBit) addGlyphCell(&plan->glyphs[1], r, c, quiet);
            if (now & kPoisonBit) addGlyphCell(&plan->glyphs[2], r, c, quiet);
        }
        last.itemCols[r] = itemCols;
    }

    for (std::int32_t i = 0; i < drawnOverCount; ++i) changes->add(drawnOver[i]);

    plan->reach[kPlayerSprite] = playerReach(maze, player);
    if (!sameLook(playerLook(player), last.player) ||
        std::memcmp(last.playerImage, player->image, sizeof last.playerImage) != 0) {
        changes->add(last.playerReach);
        changes->add(plan->reach[kPlayerSprite]);
    }
    plan->reach[kRobotSprite] = robotReach(maze, robot);
    if (!sameLook(robotLook(robot), last.robot) ||
        std::memcmp(last.robotImage, robot->image, sizeof last.robotImage) != 0) {
        changes->add(last.robotReach);
        changes->add(plan->reach[kRobotSprite]);
    }

    plan->reach[kCountdownDigit] = countdownShown ? countdownReach(maze) : kNowhere;
    if (countdownShown != last.countdownShown || (countdownShown && countdownValue != last.countdownValue)) {
        changes->add(countdownReach(maze));
    }

    const std::int32_t width = pBackBuffer->getwidth();
    for (std::int32_t i = 0; i < kPanelLines; ++i) {
        plan->reach[kFirstPanelLine + i] = panelLineReach(maze, &panel->lines[i], width);
        if (!samePanelLine(&panel->lines[i], &last.panel.lines[i])) {
            changes->add(panelLineReach(maze, &last.panel.lines[i], width));
            changes->add(plan->reach[kFirstPanelLine + i]);
        }
    }
    plan->reach[kStartMarker] = markerSquare(maze, maze->startRow, maze->startCol);
    plan->reach[kExitMarker] = markerSquare(maze, maze->endRow, maze->endCol);

    // Every drawing that reaches into a changed rectangle is drawn again
    // whole, so its reach is composed again too. A quiet glyph cell stays
    // quiet only while nothing else reaches into it: no changed rectangle and
    // no later drawing, redrawn or not (its sparkles may lie under one).
    for (bool& redraw : plan->redraw) redraw = false;
    for (GlyphCells& kind : plan->glyphs) {
        for (std::int32_t g = 0; g < kind.count; ++g) {
            if (!kind.quiet[g]) continue;
            const FrameRect reach = glyphReach(kind.col[g] * cs, kind.row[g] * cs, cs);
            for (std::int32_t i = 0; i < kOverlays; ++i) {
                if (rectsMeet(plan->reach[i], reach)) {
                    kind.quiet[g] = 0;
                    changes->add(reach);
                    break;
                }
            }
        }
    }
    for (bool grew = true; grew && !changes->overflow;) {
        grew = false;
        for (std::int32_t i = 0; i < kOverlays; ++i) {
            if (plan->redraw[i] || !changes->meets(plan->reach[i])) continue;
            plan->redraw[i] = true;
            changes->add(plan->reach[i]);
            grew = true;
        }
        for (GlyphCells& kind : plan->glyphs) {
            for (std::int32_t g = 0; g < kind.count; ++g) {
                if (!kind.quiet[g]) continue;
                const FrameRect reach = glyphReach(kind.col[g] * cs, kind.row[g] * cs, cs);
                if (!changes->meets(reach)) continue;
                kind.quiet[g] = 0;
                changes->add(reach);
                grew = true;
            }
        }
    }
    if (changes->overflow) return false;
    // Past half the window, rectangles that overlap cost more than the whole frame.
    return changes->area() * 2 < static_cast<std::int64_t>(width) * pBackBuffer->getheight();
}

void composeChanges(const Maze* maze, const Player* player, const Robot* robot, const PanelText* panel,
                    std::int32_t countdownShown, std::int32_t countdownValue, const Plan* plan) {
    const Changes& changes = plan->changes;
    kit::setlinecolor(kWhite);
    kit::setlinestyle(kit::PS_SOLID, 1);
    for (std::int32_t i = 0; i < changes.count; ++i) drawGroundWithin(maze, changes.rects[i]);

    const GlyphKind kinds[3] = {kBlackHoleGlyph, kSwordGlyph, kPoisonGlyph};
    const std::int32_t cs = maze->cellSize;
    for (std::int32_t k = 0; k < 3; ++k) {
        const GlyphCells& cells = plan->glyphs[k];
        for (std::int32_t g = 0; g < cells.count; ++g) {
            const std::int32_t r = cells.row[g];
            const std::int32_t c = cells.col[g];
            Sparkles* noted = &lastSparkles[r][c];
            if (!cells.quiet[g]) {
                drawGlyph(kinds[k], c * cs, r * cs, cs, noted);
                continue;
            }
            // Only the sparkles: the ground back where the last ones lay, then the glyph's own mending.
            FrameRect shown = sparklesBox(noted);
            for (std::int32_t i = 0; i < noted->count; ++i) {
                kit::putpixel(noted->x[i], noted->y[i], groundPixel(maze, noted->x[i], noted->y[i]));
            }
            drawGlyphSparkles(kinds[k], c * cs, r * cs, cs, noted);
            shown = rectJoin(shown, sparklesBox(noted));
            if (!rectEmpty(shown)) noteUnshown(shown);
        }
    }
    if (plan->redraw[kStartMarker]) drawMarker(maze, maze->startRow, maze->startCol, kGreen);
    if (plan->redraw[kExitMarker]) drawMarker(maze, maze->endRow, maze->endCol, kDarkRed);

    if (plan->redraw[kPlayerSprite]) {
        drawPlayerImage(player, spriteX(maze, player->col), spriteY(maze, player->row));
    }
    if (plan->redraw[kRobotSprite]) {
        drawRobotImage(robot, spriteX(maze, robot->col), spriteY(maze, robot->row));
    }

    // The panel's outline as kit::rectangle draws it with the solid pen.
    const FrameRect o = panelOutline(maze);
    kit::setlinecolor(kWhite);
    for (std::int32_t i = 0; i < changes.count; ++i) {
        const FrameRect& q = changes.rects[i];
        if (!rectsMeet(q, o)) continue;
        lineWithin(q, o.l, o.t, o.r, o.t);
        lineWithin(q, o.l, o.b, o.r, o.b);
        lineWithin(q, o.l, o.t, o.l, o.b);
        lineWithin(q, o.r, o.t, o.r, o.b);
    }
    beginPanelText();
    for (std::int32_t i = 0; i < kPanelLines; ++i) {
        if (plan->redraw[kFirstPanelLine + i]) drawPanelLine(&panel->lines[i]);
    }

    if (plan->redraw[kCountdownDigit]) {
        drawCountdown(maze, countdownValue);
    } else if (countdownShown) {
        // The drawing state that the digit leaves.
        kit::settextcolor(kDarkRed);
        kit::settextstyle(kCountdownHeight, 0, "Arial");
    }
    // The fill colour that the whole composition leaves: the exit marker's.
    kit::setfillcolor(kDarkRed);
}

// Notes what the frame was drawn from; the plan's scan has noted the cells
// already unless the frame was composed whole.
void remember(const Maze* maze, const Player* player, const Robot* robot, const PanelText* panel,
              std::int32_t countdownShown, std::int32_t countdownValue, bool whole) {
    last.valid = true;
    last.image = pBackBuffer;
    last.imageChanges = pBackBuffer->changes();
    last.width = pBackBuffer->getwidth();
    last.height = pBackBuffer->getheight();
    last.rows = maze->rows;
    last.cols = maze->cols;
    last.cellSize = maze->cellSize;
    last.startRow = maze->startRow;
    last.startCol = maze->startCol;
    last.endRow = maze->endRow;
    last.endCol = maze->endCol;
    if (whole) {
        for (std::int32_t r = 0; r < maze->rows; ++r) {
            std::memcpy(last.raw[r], maze->cells[r], static_cast<std::size_t>(maze->cols) * sizeof(Cell));
            last.itemCols[r] = 0;
            for (std::int32_t c = 0; c < maze->cols; ++c) {
                last.cells[r][c] = cellLook(&maze->cells[r][c]);
                if ((last.cells[r][c] & kItemBits) != 0) last.itemCols[r] |= std::uint64_t{1} << c;
            }
        }
    }
    last.player = playerLook(player);
    last.robot = robotLook(robot);
    last.playerReach = playerReach(maze, player);
    last.robotReach = robotReach(maze, robot);
    std::memcpy(last.playerImage, player->image, sizeof last.playerImage);
    std::memcpy(last.robotImage, robot->image, sizeof last.robotImage);
    last.panel = *panel;
    last.countdownShown = countdownShown;
    last.countdownValue = countdownValue;
    drawnOverCount = 0;
}

// Draws the player's sprite and rings with their top-left corner at (x, y)
// over the frame in the back buffer and returns with the window surface
// selected. The next composition takes that place for changed.
void drawPlayerOverFrame(const Player* player, std::int32_t x, std::int32_t y) {
    // Only a frame that stands as composed can be mended where it was drawn over.
    const bool stands =
        last.valid && last.image == pBackBuffer && last.imageChanges == pBackBuffer->changes();
    kit::SetWorkingImage(pBackBuffer);
    drawPlayerImage(player, x, y);
    kit::SetWorkingImage(nullptr);
    if (!stands) return;
    if (drawnOverCount == kMaxDrawnOver) {
        last.valid = false;
        return;
    }
    drawnOver[drawnOverCount++] = playerImageReach(player, x, y);
    last.imageChanges = pBackBuffer->changes();
    noteUnshown(playerImageReach(player, x, y));
    unshown.imageChanges = last.imageChanges;
}

}  // namespace

void setWholeFrames(std::int32_t on) {
    wholeFrames = on;
}

CompositionCounts compositionCounts() {
    return counts;
}

void drawMazeToBuffer(const Maze* maze, const Player* player, const Robot* robot, std::int32_t showCountdown,
                      std::int32_t countdownValue) {
    kit::SetWorkingImage(pBackBuffer);
    const std::int32_t countdownShown = showCountdown && !robot->active ? 1 : 0;
    PanelText panel;
    panelText(maze, player, robot, &panel);
    static Plan plan;
    const bool changed = planChanges(maze, player, robot, &panel, countdownShown, countdownValue, &plan);
    if (changed) {
        composeChanges(maze, player, robot, &panel, countdownShown, countdownValue, &plan);
        for (std::int32_t i = 0; i < plan.changes.count; ++i) noteUnshown(plan.changes.rects[i]);
    } else {
        composeWhole(maze, player, robot, &panel, countdownShown, countdownValue);
        unshown.all = true;
        ++counts.whole;
    }
    unshown.imageChanges = pBackBuffer->changes();
    ++counts.frames;
    remember(maze, player, robot, &panel, countdownShown, countdownValue, !changed);
    kit::SetWorkingImage(nullptr);
}

void presentBuffer() {
    // What the buffer's parts do not show cannot have changed since the last
    // present when the buffer's change count is the one noted with them.
    if (!unshown.all && unshown.image == pBackBuffer && unshown.imageChanges == pBackBuffer->changes()) {
        kit::putimageParts(pBackBuffer, unshown.parts, unshown.count);
    } else {
        kit::putimage(0, 0, pBackBuffer, kit::SRCCOPY);
    }
    unshown.count = 0;
    unshown.all = false;
    unshown.image = pBackBuffer;
    unshown.imageChanges = pBackBuffer->changes();
}

void drawMaze(const Maze* maze, const Player* player, const Robot* robot, std::int32_t showCountdown,
              std::int32_t countdownValue) {
    drawMazeToBuffer(maze, player, robot, showCountdown, countdownValue);
    presentBuffer();
}

void drawSlideFrame(const Maze* maze, const Player* player, const Robot* robot, std::int32_t drawRow,
                    std::int32_t drawCol) {
    const std::int32_t inset = (maze->cellSize - kSpriteSize) / 2;
    drawMazeToBuffer(maze, player, robot, 0, 0);
    drawPlayerOverFrame(player, drawCol * maze->cellSize + inset, drawRow * maze->cellSize + inset);
    presentBuffer();
}
