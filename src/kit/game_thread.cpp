// game_thread.cpp -- the game's own thread for the SDL and Win32 backends: its start, its result, the
// process's end
#include "kit/game_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace kit::detail {

namespace {

std::atomic<bool> g_gameDone{false};
int g_gameResult = 0;

}  // namespace

bool startGameThread(std::thread* thread, int (*game)(void* arg), void* arg, const char* title,
                     void (*wake)()) {
    try {
        *thread = std::thread([game, arg, wake] {
            g_gameResult = game(arg);
            g_gameDone.store(true);
            wake();
        });
    } catch (const std::system_error& e) {
        // No thread to spare: one line, as for any other start-up failure.
        std::fprintf(stderr, "%s: cannot start the game thread: %s\n", title,
                     std::strerror(e.code().value()));
        return false;
    }
    return true;
}

bool gameFinished() {
    return g_gameDone.load();
}

int gameResult() {
    return g_gameResult;
}

void exitProcessNow() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace kit::detail
