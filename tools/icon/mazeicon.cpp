// mazeicon.cpp -- writes the desktop icon: the player's sprite, scaled up, as a PNG
//
// Run at build time: mazeicon OUT.png. The icon is the same 25 x 25 image the
// game draws for the player, each pixel a 5 x 5 block, centred in 128 x 128.

#include <cstdio>

#include "kit/backend.h"
#include "kit/kit.h"
#include "render/sprites.h"
#include "world/actors.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mazeicon OUT.png\n");
        return 2;
    }
    static Player player;
    initPlayerImage(&player);
    constexpr int kSize = 128;
    constexpr int kScale = 5;
    constexpr int kInset = (kSize - kSpriteSize * kScale) / 2;
    kit::IMAGE icon(kSize, kSize);
    for (int y = 0; y < kSpriteSize * kScale; ++y)
        for (int x = 0; x < kSpriteSize * kScale; ++x)
            icon.pixels()[(y + kInset) * kSize + x + kInset] = player.image[y / kScale][x / kScale];
    if (!kit::writePng(&icon, argv[1])) {
        std::fprintf(stderr, "mazeicon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
