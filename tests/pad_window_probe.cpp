// pad_window_probe.cpp -- the SDL window with a virtual gamepad plugged in and out on command, echoing the
// keys the game reads, for the gamepad window test
//
// Runs the real SDL backend (its game controller handling included) and
// drives SDL's virtual joystick, which SDL's game controller layer sees as
// any other pad. Commands, one a line on stdin (read on a thread of their
// own, so that the game's loop goes on meanwhile):
//   attach                 plug a virtual gamepad in
//   detach                 pull it out
//   button up|right|down|left 0|1   the D-pad
//   axis x|y VALUE         the left stick, -32768 .. 32767
//   gap                    the longest time between two turns of the game's loop since the last gap
//   time                   nothing
// Each command answers "ok T" once done (T: kit::clock()); the game thread
// prints "ready T" after its first frame and "key C T" for every key code C
// it reads, T being when it read it.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "kit/host.h"
#include "kit/kit.h"

namespace {

std::mutex g_out;
std::atomic<std::int32_t> g_longestGap{0};

void say(const char* what, long a, long b = -1) {
    std::lock_guard<std::mutex> lock(g_out);
    if (b < 0) {
        std::printf("%s %ld\n", what, a);
    } else {
        std::printf("%s %ld %ld\n", what, a, b);
    }
    std::fflush(stdout);
}

SDL_Joystick* g_pad = nullptr;

void attach() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        std::fprintf(stderr, "pad_window_probe: no virtual joystick: %s\n", SDL_GetError());
        return;
    }
    g_pad = SDL_JoystickOpen(index);
    if (g_pad == nullptr) std::fprintf(stderr, "pad_window_probe: cannot open it: %s\n", SDL_GetError());
}

void detach() {
    if (g_pad == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(g_pad);
    SDL_JoystickClose(g_pad);
    g_pad = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
    }
}

int buttonNamed(const std::string& name) {
    if (name == "up") return SDL_CONTROLLER_BUTTON_DPAD_UP;
    if (name == "right") return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    if (name == "down") return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    if (name == "left") return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    return -1;
}

void commands() {
    std::string line;
    while (std::getline(std::cin, line)) {
        char word[16] = "";
        char what[16] = "";
        long value = 0;
        const int n = std::sscanf(line.c_str(), "%15s %15s %ld", word, what, &value);
        if (n >= 1 && std::strcmp(word, "attach") == 0) {
            attach();
        } else if (n >= 1 && std::strcmp(word, "detach") == 0) {
            detach();
        } else if (n == 3 && std::strcmp(word, "button") == 0 && g_pad != nullptr && buttonNamed(what) >= 0) {
            SDL_JoystickSetVirtualButton(g_pad, buttonNamed(what), static_cast<Uint8>(value != 0));
        } else if (n == 3 && std::strcmp(word, "axis") == 0 && g_pad != nullptr) {
            const auto v = static_cast<Sint16>(std::clamp(value, -32768L, 32767L));
            SDL_JoystickSetVirtualAxis(
                g_pad, what[0] == 'y' ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_LEFTX, v);
        } else if (n >= 1 && std::strcmp(word, "gap") == 0) {
            say("gap", g_longestGap.exchange(0));
        } else if (n < 1 || std::strcmp(word, "time") != 0) {
            std::fprintf(stderr, "pad_window_probe: unknown command '%s'\n", line.c_str());
        }
        say("ok", kit::clock());
    }
}

int probe(void*) {
    constexpr int kW = 160;
    constexpr int kH = 120;
    kit::initgraph(kW, kH, 0);
    kit::IMAGE buffer(kW, kH);
    std::int32_t last = kit::clock();
    for (int frame = 0;; ++frame) {
        kit::SetWorkingImage(&buffer);
        kit::setbkcolor(0x000000);
        kit::cleardevice();
        kit::setfillcolor(0x00AA00);
        kit::solidrectangle(frame % kW, 0, frame % kW + 9, kH - 1);
        kit::SetWorkingImage(nullptr);
        kit::putimage(0, 0, &buffer);
        const std::int32_t now = kit::clock();
        if (frame == 0) {
            say("ready", now);
            std::thread(commands).detach();
        }
        const std::int32_t gap = now - last;
        last = now;
        if (gap > g_longestGap.load()) g_longestGap.store(gap);
        while (kit::_kbhit() != 0) {
            const int c = kit::_getch();
            say("key", c, kit::clock());
        }
        kit::Sleep(10);
    }
}

}  // namespace

int main() {
    return kit::runWindowed(probe, nullptr, "pad window probe");
}
