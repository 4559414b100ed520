// sprites.cpp -- the player's and robot's sprite images and their dotted status rings
#include "render/sprites.h"

#include <cstring>

#include "kit/kit.h"
#include "render/colors.h"
#include "world/actors.h"
#include "world/numbers.h"

namespace {

using SpriteImage = std::uint32_t[kSpriteSize][kSpriteSize];

constexpr std::int32_t kEyeRow = 8;
constexpr std::int32_t kLeftEyeCol = 8;
constexpr std::int32_t kRightEyeCol = 16;

std::int32_t squaredDistance(std::int32_t row, std::int32_t col, std::int32_t centreRow,
                             std::int32_t centreCol) {
    return (row - centreRow) * (row - centreRow) + (col - centreCol) * (col - centreCol);
}

// Background, white eyes of radius 2 and pupils of radius 1 in pupilColor.
void paintFace(SpriteImage& image, std::uint32_t background, std::uint32_t pupilColor) {
    for (std::int32_t row = 0; row < kSpriteSize; ++row) {
        for (std::int32_t col = 0; col < kSpriteSize; ++col) image[row][col] = background;
    }
    for (std::int32_t row = 0; row < kSpriteSize; ++row) {
        for (std::int32_t col = 0; col < kSpriteSize; ++col) {
            if (squaredDistance(row, col, kEyeRow, kLeftEyeCol) <= 4 ||
                squaredDistance(row, col, kEyeRow, kRightEyeCol) <= 4) {
                image[row][col] = kWhite;
            }
        }
    }
    for (std::int32_t row = 0; row < kSpriteSize; ++row) {
        for (std::int32_t col = 0; col < kSpriteSize; ++col) {
            if (squaredDistance(row, col, kEyeRow, kLeftEyeCol) <= 1 ||
                squaredDistance(row, col, kEyeRow, kRightEyeCol) <= 1) {
                image[row][col] = pupilColor;
            }
        }
    }
}

// True on the two diagonals of the 9 x 9 square centred on (kEyeRow, centreCol).
bool onCross(std::int32_t row, std::int32_t col, std::int32_t centreCol) {
    const std::int32_t dr = absValue(row - kEyeRow);
    return dr == absValue(col - centreCol) && dr <= 4;
}

// Kit images of the last few sprite images drawn, transparent entries kept,
// so that a sprite is one copy rather than 625 pixel calls. Never destroyed,
// as kit-wide objects are not.
constexpr std::int32_t kSpriteStamps = 4;
struct SpriteStamp {
    SpriteImage source;
    kit::IMAGE image{kSpriteSize, kSpriteSize};
    bool made = false;
};

const kit::IMAGE* spriteStamp(const SpriteImage& image) {
    static SpriteStamp* stamps = new SpriteStamp[kSpriteStamps];
    static std::int32_t next = 0;
    for (std::int32_t i = 0; i < kSpriteStamps; ++i) {
        if (stamps[i].made && std::memcmp(stamps[i].source, image, sizeof(SpriteImage)) == 0)
            return &stamps[i].image;
    }
    SpriteStamp& s = stamps[next];
    next = (next + 1) % kSpriteStamps;
    std::memcpy(s.source, image, sizeof(SpriteImage));
    std::memcpy(s.image.pixels(), image, sizeof(SpriteImage));
    s.made = true;
    return &s.image;
}

void drawImage(const SpriteImage& image, std::int32_t x, std::int32_t y) {
    kit::putimageTransparent(x, y, spriteStamp(image), kTransparent);
}

struct Ring {
    std::uint32_t color;
    std::int32_t radius;
    std::int32_t thickness;
};

void drawRing(std::int32_t x, std::int32_t y, const Ring& ring) {
    kit::setcolor(ring.color);
    kit::setlinestyle(kit::PS_DOT, ring.thickness);
    kit::circle(x + kSpriteSize / 2, y + kSpriteSize / 2, ring.radius);
    kit::setlinestyle(kit::PS_SOLID, 1);
}

constexpr Ring kSwordRing = {kYellow, 15, 1};
constexpr Ring kPlayerPoisonRing = {kGreen, 18, 1};
constexpr Ring kPlayerBoostRing = {kDarkCyan, 21, 1};
constexpr Ring kDoubledRing = {kDarkRed, 18, 2};
constexpr Ring kRobotPoisonRing = {kGreen, 21, 2};
constexpr Ring kRobotBoostRing = {kDarkCyan, 24, 2};

// The image's square joined with the ring's outline, which a 2-pixel pen
// widens by one pixel to the right and below.
FrameRect withRing(const FrameRect& reach, std::int32_t x, std::int32_t y, const Ring& ring) {
    const std::int32_t cx = x + kSpriteSize / 2;
    const std::int32_t cy = y + kSpriteSize / 2;
    const std::int32_t wide = ring.thickness - 1;
    return rectJoin(reach,
                    {cx - ring.radius, cy - ring.radius, cx + ring.radius + wide, cy + ring.radius + wide});
}

FrameRect imageSquare(std::int32_t x, std::int32_t y) {
    return {x, y, x + kSpriteSize - 1, y + kSpriteSize - 1};
}

// The rings an actor shows, in the order they are drawn (each over the one
// before); the drawing and the reach both take them from here.
constexpr std::int32_t kMaxRings = 3;

std::int32_t playerRings(const Player* player, const Ring** rings) {
    std::int32_t n = 0;
    if (player->hasSword) rings[n++] = &kSwordRing;
    if (player->isPoisoned) rings[n++] = &kPlayerPoisonRing;
    if (player->isBoosting) rings[n++] = &kPlayerBoostRing;
    return n;
}

std::int32_t robotRings(const Robot* robot, const Ring** rings) {
    std::int32_t n = 0;
    if (robot->speedDoubled) rings[n++] = &kDoubledRing;
    if (robot->isPoisoned) rings[n++] = &kRobotPoisonRing;
    if (robot->isBoosting) rings[n++] = &kRobotBoostRing;
    return n;
}

// The image at (x, y), then its n rings.
void drawActor(const SpriteImage& image, const Ring* const* rings, std::int32_t n, std::int32_t x,
               std::int32_t y) {
    drawImage(image, x, y);
    for (std::int32_t i = 0; i < n; ++i) drawRing(x, y, *rings[i]);
}

// Every pixel drawActor with the same rings and place may touch.
FrameRect actorReach(const Ring* const* rings, std::int32_t n, std::int32_t x, std::int32_t y) {
    FrameRect reach = imageSquare(x, y);
    for (std::int32_t i = 0; i < n; ++i) reach = withRing(reach, x, y, *rings[i]);
    return reach;
}

}  // namespace

void initPlayerImage(Player* player) {
    paintFace(player->image, kDarkBlue, kBlack);
    for (std::int32_t row = 14; row <= 18; ++row) {
        for (std::int32_t col = 9; col <= 15; ++col) player->image[row][col] = kYellow;
    }
}

void initRobotImage(Robot* robot) {
    paintFace(robot->image, kMagenta, kDarkRed);
    for (std::int32_t row = 0; row < kSpriteSize; ++row) {
        for (std::int32_t col = 0; col < kSpriteSize; ++col) {
            if (onCross(row, col, kLeftEyeCol) || onCross(row, col, kRightEyeCol))
                robot->image[row][col] = kBlack;
        }
    }
}

void drawPlayerImage(const Player* player, std::int32_t x, std::int32_t y) {
    const Ring* rings[kMaxRings];
    drawActor(player->image, rings, playerRings(player, rings), x, y);
}

void drawRobotImage(const Robot* robot, std::int32_t x, std::int32_t y) {
    const Ring* rings[kMaxRings];
    drawActor(robot->image, rings, robotRings(robot, rings), x, y);
}

FrameRect playerImageReach(const Player* player, std::int32_t x, std::int32_t y) {
    const Ring* rings[kMaxRings];
    return actorReach(rings, playerRings(player, rings), x, y);
}

FrameRect robotImageReach(const Robot* robot, std::int32_t x, std::int32_t y) {
    const Ring* rings[kMaxRings];
    return actorReach(rings, robotRings(robot, rings), x, y);
}
