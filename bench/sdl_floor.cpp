// sdl_floor.cpp -- floor program for the benchmarks: a bare SDL window, the one SDL user outside the kit
//
// Opens what the game's window needs and nothing more (video, a 1180 x 840
// window, the software renderer, a streaming texture) the way the kit's
// window backend does, and presents one black frame. Start-up time and peak
// memory of the game are read against this program's.
//
//   sdl_floor first-frame  ends the process with status 0 right after the first present
//   sdl_floor run MS       keeps the window on screen, refreshed every 17 ms, for MS milliseconds
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "world/numbers.h"

namespace {

constexpr int kW = 1180;
constexpr int kH = 840;
constexpr Uint32 kRefreshMs = 17;

int fail(const char* what) {
    std::fprintf(stderr, "sdl_floor: %s: %s\n", what, SDL_GetError());
    return 1;
}

// A whole positive decimal number below 10^9; 0 when the text is not one.
long parseCount(const char* text) {
    std::int64_t value = 0;
    return parseDecimal(text, 1, 999999999, &value) ? static_cast<long>(value) : 0;
}

void show(SDL_Renderer* renderer, SDL_Texture* texture) {
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

}  // namespace

int main(int argc, char** argv) {
    const bool firstFrame = argc == 2 && std::strcmp(argv[1], "first-frame") == 0;
    const long runMs = argc == 3 && std::strcmp(argv[1], "run") == 0 ? parseCount(argv[2]) : 0;
    if (!firstFrame && runMs <= 0) {
        std::fprintf(stderr, "usage: sdl_floor first-frame | run MS\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("no video");
    SDL_Window* window = SDL_CreateWindow("sdl_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH,
                                          SDL_WINDOW_SHOWN);
    if (window == nullptr) return fail("no window");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) return fail("no renderer");
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    if (texture == nullptr) return fail("no texture");
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return fail("no texture lock");
    std::memset(pixels, 0, static_cast<std::size_t>(pitch) * kH);
    SDL_UnlockTexture(texture);
    show(renderer, texture);
    if (firstFrame) std::_Exit(0);

    const Uint32 start = SDL_GetTicks();
    Uint32 lastRefresh = start;
    while (SDL_GetTicks() - start < static_cast<Uint32>(runMs)) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>(kRefreshMs)) != 0) {
            if (e.type == SDL_QUIT) break;
            while (SDL_PollEvent(&e) != 0) {
            }
        }
        if (SDL_GetTicks() - lastRefresh >= kRefreshMs) {
            lastRefresh = SDL_GetTicks();
            show(renderer, texture);
        }
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
