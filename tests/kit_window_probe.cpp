// kit_window_probe.cpp -- a window with a test pattern that echoes the keys it receives, for the window test
//
// Prints "ready" once the first frame is presented, then one line "key N" for
// every key code read with _getch. Runs until the window is closed. With the
// argument "sleep" it sleeps for a minute after the first frame, as the game
// does during a flash, so that closing must not wait for the game thread.
// With the arguments "parts FILE" it shows the pattern once whole, then walks
// a square across it in frames presented as the two parts that changed
// (putimageParts), writes the last frame to FILE as a PNG, prints "still"
// and presents nothing more. With "parts FILE key" it waits for a key (any)
// after the whole pattern before it walks, so that a test can first give
// the window the size it wants.
#include <cstdio>
#include <cstring>

#include "kit/host.h"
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
        kit::settextstyle(20, 0, "宋体");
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

// The pattern with a square of side 12 at (x, y), in the buffer.
void drawSquareScene(kit::IMAGE* buffer, int x, int y) {
    kit::SetWorkingImage(buffer);
    kit::setfillcolor(0x00AA00);
    kit::solidrectangle(0, 0, buffer->getwidth() - 1, buffer->getheight() - 1);
    kit::setfillcolor(0xFF55FF);
    kit::solidrectangle(40, 40, 120, 200);
    kit::setfillcolor(0x55FFFF);
    kit::solidrectangle(x, y, x + 11, y + 11);
    kit::SetWorkingImage(nullptr);
}

bool g_walkAfterKey = false;

int walkParts(void* arg) {
    const char* png = static_cast<const char*>(arg);
    constexpr int kW = 320;
    constexpr int kH = 240;
    kit::initgraph(kW, kH, 0);
    kit::IMAGE buffer(kW, kH);
    drawSquareScene(&buffer, 0, 0);
    kit::putimage(0, 0, &buffer);
    if (g_walkAfterKey) {
        std::printf("ready\n");
        std::fflush(stdout);
        while (kit::_kbhit() == 0) kit::Sleep(10);
        kit::_getch();
    }
    int x = 0;
    int y = 0;
    for (int step = 1; step <= 60; ++step) {
        const int nx = (step * 17) % (kW - 12);
        const int ny = (step * 29) % (kH - 12);
        drawSquareScene(&buffer, nx, ny);
        const kit::RECT parts[2] = {{x, y, x + 11, y + 11}, {nx, ny, nx + 11, ny + 11}};
        kit::putimageParts(&buffer, parts, 2);
        x = nx;
        y = ny;
        kit::Sleep(step % 3 == 0 ? 30 : 5);  // some frames never shown, some shown
    }
    if (kit::writePng(&buffer, png) != 1) return 1;
    std::printf("still\n");
    std::fflush(stdout);
    for (;;) kit::Sleep(100);
}

}  // namespace

int main(int argc, char** argv) {
    g_walkAfterKey = argc == 4 && std::strcmp(argv[3], "key") == 0;
    if ((argc == 3 || g_walkAfterKey) && std::strcmp(argv[1], "parts") == 0)
        return kit::runWindowed(walkParts, argv[2], "kit window probe");
    const bool sleepy = argc == 2 && std::strcmp(argv[1], "sleep") == 0;
    return kit::runWindowed(probe, sleepy ? argv[1] : nullptr, "kit window probe");
}
