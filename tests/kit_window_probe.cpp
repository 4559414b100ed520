// kit_window_probe.cpp -- a window with a test pattern that echoes the keys it receives, for the window test
//
// Prints "ready" once the first frame is presented, then one line "key N" for
// every key code read with _getch. Runs until the window is closed. With the
// argument "sleep" it sleeps for a minute after the first frame, as the game
// does during a flash, so that closing must not wait for the game thread.
#include <cstdio>
#include <cstring>

#include "kit/backend.h"
#include "kit/kit.h"

namespace {

int probe(void* arg) {
    const bool sleepy = arg != nullptr;
    constexpr int kW = 320;
    constexpr int kH = 240;
    kit::initgraph(kW, kH, 0);
    kit::IMAGE buffer(kW, kH);
    const kit::COLORREF bars[] = {0x0000AA, 0x00AA00, 0xAA0000, 0x55FFFF, 0xFFFFFF, 0xFF55FF};
    int keys = 0;
    for (int frame = 0;; ++frame) {
        kit::SetWorkingImage(&buffer);
        kit::setbkcolor(0x000000);
        kit::cleardevice();
        for (int i = 0; i < 6; ++i) {
            kit::setfillcolor(bars[i]);
            kit::solidrectangle(i * kW / 6, 0, (i + 1) * kW / 6 - 1, kH / 2);
        }
        kit::setlinecolor(0xFFFFFF);
        kit::circle(kW / 2, kH * 3 / 4, 20 + frame % 20);
        kit::setbkmode(kit::TRANSPARENT);
        kit::settextstyle(20, 0, "Arial");
        char text[32];
        std::snprintf(text, sizeof text, "keys %d", keys);
        kit::outtextxy(10, kH / 2 + 10, text);
        kit::SetWorkingImage(nullptr);
        kit::putimage(0, 0, &buffer);
        if (frame == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
            if (sleepy) kit::Sleep(60000);
        }
        while (kit::_kbhit() != 0) {
            std::printf("key %d\n", kit::_getch());
            std::fflush(stdout);
            ++keys;
        }
        kit::Sleep(10);
    }
}

}  // namespace

int main() {
    return kit::runWindowed(probe, nullptr, "kit window probe");
}
