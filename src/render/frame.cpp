// frame.cpp -- the back buffer, the frame as a scene of layers drawn inside a clip, its copy to the window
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

// A marker square of half a cell's side, a quarter cell in from the corner.
FrameRect markerSquare(const Maze* maze, std::int32_t row, std::int32_t col) {
    const std::int32_t cs = maze->cellSize;
    const std::int32_t x = col * cs + cs / 4;
    const std::int32_t y = row * cs + cs / 4;
    return {x, y, x + cs / 2, y + cs / 2};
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

// The text settings that the digit is drawn with and leaves behind.
void countdownState() {
    kit::settextcolor(kDarkRed);
    kit::settextstyle(kCountdownHeight, 0, "Arial");
}

void drawCountdown(const Maze* maze, std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    countdownState();
    kit::setbkmode(kit::TRANSPARENT);
    kit::outtextxy(countdownX(maze), countdownY(maze), text);
}

// ---- the scene -----------------------------------------------------------------
//
// A frame is a scene: its layers bottom to top, each with what it is drawn
// from and the rectangle it reaches (describeScene). A composition draws the
// scene inside a clip, a set of rectangles of the back buffer (drawScene): the
// whole buffer for a frame from nothing, or the rectangles where the scene
// differs from the last one (compareScenes), the back buffer holding the last
// frame everywhere else. Inside the clip a layer is drawn in one of two ways:
// - exactly inside the clip (the ground, the panel's outline): each pixel
//   inside gets what the layer drawn over the whole buffer would give;
// - whole (glyphs, markers, actors, texts), when its reach meets the clip;
//   so its reach joins the clip, until no such layer lies partly inside it.
// Every pixel outside the clip then keeps the last frame's value and every
// pixel inside gets what the whole composition would give.
//
// A glyph's sparkles change at every frame, its body and its cell's ground
// do not. The glyph layers go over every glyph of the frame in the same order
// whatever the clip, so the random draws are the same. A cell that holds the
// one glyph it held, and that neither the clip nor a later layer reaches, is
// quiet: only its sparkles are drawn anew (drawGlyphSparkles), after the
// ground is put back where the last ones lay. Any other glyph cell is drawn
// whole, its reach in the clip. A layer that the clip does not reach leaves
// the drawing state as its drawing would (the markers' fill, the digit's text
// settings), so the state too is the whole composition's.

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

// The cells that hold an item of each kind, row by row, as the glyph passes
// take them; filled by the scans of the grid (compareScenes, redrawWhole).
constexpr std::int32_t kMaxGlyphCells = kMaxRows * kMaxCols;
struct GlyphCells {
    std::int16_t row[kMaxGlyphCells];
    std::int16_t col[kMaxGlyphCells];
    std::uint8_t quiet[kMaxGlyphCells];  // only the sparkles change (see compareScenes)
    std::int32_t count;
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

// How a layer is drawn, and from what.
enum LayerKind : std::int32_t {
    kGroundLayer,     // background, cell fills and walls, from the grid; exactly inside the clip
    kGlyphLayer,      // one item kind's glyphs, from the grid, row by row
    kMarkerLayer,     // the start (index 0) or exit (1) square, from the geometry
    kActorLayer,      // the player (index 0) or robot (1): its image and rings
    kOutlineLayer,    // the panel's outline, exactly inside the clip, then the panel's text settings
    kPanelLineLayer,  // one panel line (index: its place in PanelText)
    kCountdownLayer,  // the countdown digit
};

// The layers of every frame, bottom to top: the one stacking order.
enum LayerId : std::int32_t {
    kGround,
    kBlackHoles,
    kSwords,
    kPoisons,
    kStartMarker,
    kExitMarker,
    kPlayerSprite,
    kRobotSprite,
    kPanelOutline,
    kFirstPanelLine,
    kCountdownDigit = kFirstPanelLine + kPanelLines,
    kLayers
};

struct Layer {
    LayerKind kind;
    std::int32_t index;  // which one of its kind (the GlyphKind of a glyph layer)
    FrameRect reach;     // every pixel its drawing can set; empty when not shown
};

bool drawnExactly(LayerKind kind) {
    return kind == kGroundLayer || kind == kOutlineLayer;
}

constexpr std::uint32_t kMarkerColors[2] = {kGreen, kDarkRed};

// What the size and place of everything depend on: a frame whose geometry
// differs from the last one's is composed whole.
struct FrameGeometry {
    std::int32_t width;
    std::int32_t height;
    std::int32_t rows;
    std::int32_t cols;
    std::int32_t cellSize;
    std::int32_t startRow;
    std::int32_t startCol;
    std::int32_t endRow;
    std::int32_t endCol;
};

bool sameGeometry(const FrameGeometry& a, const FrameGeometry& b) {
    return a.width == b.width && a.height == b.height && a.rows == b.rows && a.cols == b.cols &&
           a.cellSize == b.cellSize && a.startRow == b.startRow && a.startCol == b.startCol &&
           a.endRow == b.endRow && a.endCol == b.endCol;
}

// What an actor layer is drawn from.
struct ActorSource {
    ActorLook look;
    SpriteImage image;
};

struct Scene {
    FrameGeometry geometry;
    // The records it was described from; read only while it is drawn (the
    // grid's looks for the comparison with the next scene are in GridNotes).
    const Maze* maze;
    const Player* player;
    const Robot* robot;
    ActorSource actors[2];  // player, robot
    PanelText panel;
    std::int32_t countdownShown;
    std::int32_t countdownValue;
    Layer layers[kLayers];  // bottom to top
};

void describeScene(const Maze* maze, const Player* player, const Robot* robot, std::int32_t countdownShown,
                   std::int32_t countdownValue, Scene* s) {
    const std::int32_t w = pBackBuffer->getwidth();
    const std::int32_t h = pBackBuffer->getheight();
    const std::int32_t cs = maze->cellSize;
    s->geometry = {w,           h, maze->rows, maze->cols, cs, maze->startRow, maze->startCol, maze->endRow,
                   maze->endCol};
    s->maze = maze;
    s->player = player;
    s->robot = robot;
    s->actors[0].look = playerLook(player);
    std::memcpy(s->actors[0].image, player->image, sizeof(SpriteImage));
    s->actors[1].look = robotLook(robot);
    std::memcpy(s->actors[1].image, robot->image, sizeof(SpriteImage));
    panelText(maze, player, robot, &s->panel);
    s->countdownShown = countdownShown;
    s->countdownValue = countdownValue;

    const FrameRect grid = {0, 0, maze->cols * cs, maze->rows * cs};
    Layer* l = s->layers;
    l[kGround] = {kGroundLayer, 0, {0, 0, w - 1, h - 1}};
    l[kBlackHoles] = {kGlyphLayer, kBlackHoleGlyph, grid};
    l[kSwords] = {kGlyphLayer, kSwordGlyph, grid};
    l[kPoisons] = {kGlyphLayer, kPoisonGlyph, grid};
    l[kStartMarker] = {kMarkerLayer, 0, markerSquare(maze, maze->startRow, maze->startCol)};
    l[kExitMarker] = {kMarkerLayer, 1, markerSquare(maze, maze->endRow, maze->endCol)};
    l[kPlayerSprite] = {kActorLayer, 0, playerReach(maze, player)};
    l[kRobotSprite] = {kActorLayer, 1, robotReach(maze, robot)};
    l[kPanelOutline] = {kOutlineLayer, 0, panelOutline(maze)};
    for (std::int32_t i = 0; i < kPanelLines; ++i) {
        l[kFirstPanelLine + i] = {kPanelLineLayer, i, panelLineReach(maze, &s->panel.lines[i], w)};
    }
    l[kCountdownDigit] = {kCountdownLayer, 0, countdownShown ? countdownReach(maze) : kNowhere};
}

// True when layer i above the grid draws the same picture in both scenes of
// the same geometry (the grid's layers are compared through GridNotes).
bool sameSource(const Scene* a, const Scene* b, std::int32_t i) {
    const Layer& layer = b->layers[i];
    switch (layer.kind) {
        case kActorLayer: {
            const ActorSource& x = a->actors[layer.index];
            const ActorSource& y = b->actors[layer.index];
            return sameLook(x.look, y.look) && std::memcmp(x.image, y.image, sizeof(SpriteImage)) == 0;
        }
        case kPanelLineLayer:
            return samePanelLine(&a->panel.lines[layer.index], &b->panel.lines[layer.index]);
        case kCountdownLayer:
            return a->countdownShown == b->countdownShown &&
                   (!b->countdownShown || a->countdownValue == b->countdownValue);
        default:  // from the geometry alone
            return true;
    }
}

// A scene's clip: the rectangles drawn again, which layers are drawn whole,
// and the glyph cells of each kind in the order of their layer.
struct Redraw {
    bool whole;  // the clip is the whole buffer
    Changes clip;
    bool drawn[kLayers];
    GlyphCells glyphs[3];  // black holes, swords, poisons
};

// The grid as the last scene showed it, noted cell by cell by the scans.
struct GridNotes {
    std::uint8_t cells[kMaxRows][kMaxCols];  // cellLook of each cell
    Cell raw[kMaxRows][kMaxCols];            // each cell's bytes
    std::uint64_t itemCols[kMaxRows];        // bit c: cells[r][c] holds an item
};

// The last frame: its scene, the buffer it stands in and what was drawn over it since.
constexpr std::int32_t kMaxDrawnOver = 16;
struct LastFrame {
    bool valid;
    const kit::IMAGE* image;
    std::uint32_t imageChanges;  // the buffer's change count right after it
    std::int32_t scene;          // scenes[scene] is its scene
    GridNotes grid;
    FrameRect drawnOver[kMaxDrawnOver];  // places drawn over it (drawPlayerOverFrame)
    std::int32_t drawnOverCount;
};
Scene scenes[2];
LastFrame last;
std::int32_t wholeFrames = 0;

bool lastFrameStands(const Scene* was, const Scene* now) {
    return last.valid && last.image == pBackBuffer && last.imageChanges == pBackBuffer->changes() &&
           sameGeometry(was->geometry, now->geometry);
}

// The clip of a frame from nothing: the whole buffer, every shown layer,
// every glyph cell drawn whole; notes the whole grid.
void redrawWhole(const Scene* now, Redraw* out) {
    const Maze* maze = now->maze;
    out->whole = true;
    out->clip.bounds = now->layers[kGround].reach;
    out->clip.count = 0;
    out->clip.overflow = false;
    out->clip.all = kNowhere;
    out->clip.add(out->clip.bounds);
    for (std::int32_t i = 0; i < kLayers; ++i) out->drawn[i] = !rectEmpty(now->layers[i].reach);
    for (GlyphCells& kind : out->glyphs) kind.count = 0;
    for (std::int32_t r = 0; r < maze->rows; ++r) {
        std::memcpy(last.grid.raw[r], maze->cells[r], static_cast<std::size_t>(maze->cols) * sizeof(Cell));
        std::uint64_t itemCols = 0;
        for (std::int32_t c = 0; c < maze->cols; ++c) {
            const std::uint8_t look = cellLook(&maze->cells[r][c]);
            last.grid.cells[r][c] = look;
            if ((look & kItemBits) == 0) continue;
            itemCols |= std::uint64_t{1} << c;
            if (look & kBlackHoleBit) addGlyphCell(&out->glyphs[0], r, c, false);
            if (look & kSwordBit) addGlyphCell(&out->glyphs[1], r, c, false);
            if (look & kPoisonBit) addGlyphCell(&out->glyphs[2], r, c, false);
        }
        last.grid.itemCols[r] = itemCols;
    }
}

// Works out the clip of now over was, the last frame's scene; false when the
// whole frame should be composed.
bool compareScenes(const Scene* was, const Scene* now, Redraw* out) {
    if (wholeFrames || !lastFrameStands(was, now)) return false;
    if (now->countdownShown && (now->countdownValue < 0 || now->countdownValue > 9)) return false;
    const Maze* maze = now->maze;
    const std::int32_t cs = maze->cellSize;
    out->whole = false;
    Changes* changes = &out->clip;
    changes->bounds = now->layers[kGround].reach;
    changes->count = 0;
    changes->overflow = false;
    changes->all = kNowhere;

    // The grid: cells with new walls, and the glyph cells of this frame and
    // the last. What a cell draws from is noted for the next frame on the way
    // (a comparison that gives up leads to redrawWhole, which notes it all).
    // A row whose cells hold the very bytes they held gives the looks it gave,
    // so only its glyph cells are visited; any other row is read cell by cell.
    GridNotes* grid = &last.grid;
    std::int32_t wallCells = 0;
    for (GlyphCells& kind : out->glyphs) kind.count = 0;
    const std::size_t rowBytes = static_cast<std::size_t>(maze->cols) * sizeof(Cell);
    for (std::int32_t r = 0; r < maze->rows; ++r) {
        const bool sameRow = std::memcmp(maze->cells[r], grid->raw[r], rowBytes) == 0;
        if (!sameRow) std::memcpy(grid->raw[r], maze->cells[r], rowBytes);
        std::uint64_t itemCols = 0;
        for (std::int32_t c = sameRow ? nextColumn(grid->itemCols[r], 0) : 0; c < maze->cols;
             c = sameRow ? nextColumn(grid->itemCols[r], c + 1) : c + 1) {
            const std::uint8_t before = grid->cells[r][c];
            const std::uint8_t now = sameRow ? before : cellLook(&maze->cells[r][c]);
            if ((now & kItemBits) != 0) itemCols |= std::uint64_t{1} << c;
            if (now == before && (now & kItemBits) == 0) continue;
            grid->cells[r][c] = now;
            if (((now ^ before) & ~kItemBits) != 0 && ++wallCells > kMaxWallCells) return false;
            // A cell that holds the one glyph it held is quiet unless
            // something else reaches it (settled below): only its sparkles
            // change. Any other cell is composed again.
            const std::uint8_t items = now & kItemBits;
            const bool quiet =
                now == before && (items == kBlackHoleBit || items == kSwordBit || items == kPoisonBit);
            if (!quiet) changes->add(glyphReach(c * cs, r * cs, cs));
            if (now & kBlackHoleBit) addGlyphCell(&out->glyphs[0], r, c, quiet);
            if (now & kSwordBit) addGlyphCell(&out->glyphs[1], r, c, quiet);
            if (now & kPoisonBit) addGlyphCell(&out->glyphs[2], r, c, quiet);
        }
        grid->itemCols[r] = itemCols;
    }

    for (std::int32_t i = 0; i < last.drawnOverCount; ++i) changes->add(last.drawnOver[i]);

    // The layers above the grid: where one changed, its old and new reach.
    for (std::int32_t i = kStartMarker; i < kLayers; ++i) {
        if (sameSource(was, now, i)) continue;
        changes->add(was->layers[i].reach);
        changes->add(now->layers[i].reach);
    }

    // Every layer drawn whole that reaches into the clip is drawn again, so
    // its reach joins the clip. A quiet glyph cell stays quiet only while
    // nothing else reaches into it: not the clip and no later layer, drawn
    // again or not (its sparkles may lie under one).
    for (bool& drawn : out->drawn) drawn = false;
    for (GlyphCells& kind : out->glyphs) {
        for (std::int32_t g = 0; g < kind.count; ++g) {
            if (!kind.quiet[g]) continue;
            const FrameRect reach = glyphReach(kind.col[g] * cs, kind.row[g] * cs, cs);
            for (std::int32_t i = kStartMarker; i < kLayers; ++i) {
                if (rectsMeet(now->layers[i].reach, reach)) {
                    kind.quiet[g] = 0;
                    changes->add(reach);
                    break;
                }
            }
        }
    }
    for (bool grew = true; grew && !changes->overflow;) {
        grew = false;
        for (std::int32_t i = kStartMarker; i < kLayers; ++i) {
            const Layer& layer = now->layers[i];
            if (out->drawn[i] || drawnExactly(layer.kind) || !changes->meets(layer.reach)) continue;
            out->drawn[i] = true;
            changes->add(layer.reach);
            grew = true;
        }
        for (GlyphCells& kind : out->glyphs) {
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
    const FrameGeometry& g = now->geometry;
    return changes->area() * 2 < static_cast<std::int64_t>(g.width) * g.height;
}

// One glyph layer: each cell drawn whole, or, when quiet, only its sparkles:
// the ground back where the last ones lay, then the glyph's own mending.
void drawGlyphLayer(const Maze* maze, GlyphKind kind, const GlyphCells& cells) {
    const std::int32_t cs = maze->cellSize;
    for (std::int32_t g = 0; g < cells.count; ++g) {
        const std::int32_t r = cells.row[g];
        const std::int32_t c = cells.col[g];
        Sparkles* noted = &lastSparkles[r][c];
        if (!cells.quiet[g]) {
            drawGlyph(kind, c * cs, r * cs, cs, noted);
            continue;
        }
        FrameRect shown = sparklesBox(noted);
        for (std::int32_t i = 0; i < noted->count; ++i) {
            kit::putpixel(noted->x[i], noted->y[i], groundPixel(maze, noted->x[i], noted->y[i]));
        }
        drawGlyphSparkles(kind, c * cs, r * cs, cs, noted);
        shown = rectJoin(shown, sparklesBox(noted));
        if (!rectEmpty(shown)) noteUnshown(shown);
    }
}

// Draws the scene's layers bottom to top inside the clip (see above).
void drawScene(const Scene* s, const Redraw* d) {
    const Maze* maze = s->maze;
    const Changes& clip = d->clip;
    for (std::int32_t i = 0; i < kLayers; ++i) {
        const Layer& layer = s->layers[i];
        const bool drawn = d->drawn[i];
        switch (layer.kind) {
            case kGroundLayer:
                kit::setlinecolor(kWhite);
                kit::setlinestyle(kit::PS_SOLID, 1);
                for (std::int32_t k = 0; k < clip.count; ++k) drawGroundWithin(maze, clip.rects[k]);
                break;
            case kGlyphLayer:
                drawGlyphLayer(maze, static_cast<GlyphKind>(layer.index), d->glyphs[layer.index]);
                break;
            case kMarkerLayer:
                kit::setfillcolor(kMarkerColors[layer.index]);
                if (drawn) kit::solidrectangle(layer.reach.l, layer.reach.t, layer.reach.r, layer.reach.b);
                break;
            case kActorLayer:
                if (!drawn) break;
                if (layer.index == 0) {
                    drawPlayerImage(s->player, spriteX(maze, s->player->col), spriteY(maze, s->player->row));
                } else {
                    drawRobotImage(s->robot, spriteX(maze, s->robot->col), spriteY(maze, s->robot->row));
                }
                break;
            case kOutlineLayer: {
                // The outline as kit::rectangle draws it with the solid pen.
                const FrameRect& o = layer.reach;
                kit::setlinecolor(kWhite);
                for (std::int32_t k = 0; k < clip.count; ++k) {
                    const FrameRect& q = clip.rects[k];
                    if (!rectsMeet(q, o)) continue;
                    lineWithin(q, o.l, o.t, o.r, o.t);
                    lineWithin(q, o.l, o.b, o.r, o.b);
                    lineWithin(q, o.l, o.t, o.l, o.b);
                    lineWithin(q, o.r, o.t, o.r, o.b);
                }
                beginPanelText();
                break;
            }
            case kPanelLineLayer:
                if (drawn) drawPanelLine(&s->panel.lines[layer.index]);
                break;
            case kCountdownLayer:
                if (drawn) {
                    drawCountdown(maze, s->countdownValue);
                } else if (s->countdownShown) {
                    countdownState();
                }
                break;
        }
    }
}

// Draws the player's sprite and rings with their top-left corner at (x, y)
// over the frame in the back buffer and returns with the window surface
// selected. The next composition takes that place into its clip.
void drawPlayerOverFrame(const Player* player, std::int32_t x, std::int32_t y) {
    // Only a frame that stands as composed can be mended where it was drawn over.
    const bool stands =
        last.valid && last.image == pBackBuffer && last.imageChanges == pBackBuffer->changes();
    kit::SetWorkingImage(pBackBuffer);
    drawPlayerImage(player, x, y);
    kit::SetWorkingImage(nullptr);
    if (!stands) return;
    if (last.drawnOverCount == kMaxDrawnOver) {
        last.valid = false;
        return;
    }
    last.drawnOver[last.drawnOverCount++] = playerImageReach(player, x, y);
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
    const Scene* was = &scenes[last.scene];
    const std::int32_t nowIndex = last.valid ? last.scene ^ 1 : last.scene;
    Scene* now = &scenes[nowIndex];
    describeScene(maze, player, robot, countdownShown, countdownValue, now);
    static Redraw redraw;
    if (!compareScenes(was, now, &redraw)) redrawWhole(now, &redraw);
    drawScene(now, &redraw);
    if (redraw.whole) {
        unshown.all = true;
        ++counts.whole;
    } else {
        for (std::int32_t i = 0; i < redraw.clip.count; ++i) noteUnshown(redraw.clip.rects[i]);
    }
    unshown.imageChanges = pBackBuffer->changes();
    ++counts.frames;
    last.valid = true;
    last.image = pBackBuffer;
    last.imageChanges = pBackBuffer->changes();
    last.scene = nowIndex;
    last.drawnOverCount = 0;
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
