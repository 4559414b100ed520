// mazeicon.cpp -- writes a desktop icon: the player's sprite, scaled up, as a PNG
//
// Run at build time: mazeicon OUT.png [SIZE]. The icon is SIZE x SIZE pixels
// (128 unless told, at least the sprite's 25): the same 25 x 25 image the game
// draws for the player, each pixel a square block of the largest whole size
// that fits, centred.

#include <cstdio>
#include <cstdlib>

#include "kit/host.h"
#include "kit/kit.h"
#include "render/sprites.h"
#include "world/actors.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: mazeicon OUT.png [SIZE]\n");
        return 2;
    }
    const int size = argc == 3 ? std::atoi(argv[2]) : 128;
    if (size < kSpriteSize || size > 1024) {
        std::fprintf(stderr, "mazeicon: SIZE must be %d to 1024\n", kSpriteSize);
        return 2;
    }
    static Player player;
    initPlayerImage(&player);
    const int scale = size / kSpriteSize;
    const int inset = (size - kSpriteSize * scale) / 2;
    kit::IMAGE icon(size, size);
    for (int y = 0; y < kSpriteSize * scale; ++y)
        for (int x = 0; x < kSpriteSize * scale; ++x)
            icon.pixels()[(y + inset) * size + x + inset] = player.image[y / scale][x / scale];
    if (!kit::writePng(&icon, argv[1])) {
        std::fprintf(stderr, "mazeicon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
