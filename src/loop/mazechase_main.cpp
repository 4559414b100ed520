// mazechase_main.cpp -- the windowed game's command line and its hand-over to the window
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kit/backend.h"
#include "kit/kit.h"
#include "kit/sound.h"
#include "loop/game.h"
#include "render/language.h"
#include "world/numbers.h"

namespace {

constexpr const char* kVersion = MAZECHASE_VERSION;

constexpr const char* kUsage =
    "mazechase: a maze chase. Steer from the top-left entrance to the bottom-right exit;\n"
    "five seconds after your first move a robot sets out after you. Black holes send you\n"
    "elsewhere, a sword throws the robot back, poison freezes you for two seconds, and a\n"
    "move repeated quickly gives a short burst of speed. The game speaks Chinese unless\n"
    "started with --lang en, which shows every text in English.\n"
    "\n"
    "usage: mazechase [--seed N] [--tick-ms N] [--lang zh|en] [--scale N] [--fullscreen] [--mute]\n"
    "                 [--help] [--version]\n"
    "  --seed N      play the maze of seed N (0 to 4294967295) instead of one from the clock\n"
    "  --tick-ms N   how fast the robot moves: one game tick lasts N ms, 10 to 100 (default 30);\n"
    "                the robot steps every 6 ticks, so a smaller N makes it faster and a larger\n"
    "                one an easier game (60 is relaxed, 100 slow)\n"
    "  --lang L      the language of the panel and the messages: zh Chinese (the default) or\n"
    "                en English\n"
    "  --scale N     open the window at N times the frame's size (1 to 16) when that fits the\n"
    "                screen; without it, the largest whole scale that fits\n"
    "  --fullscreen  start in fullscreen\n"
    "  --mute        start with the sound off (the key M turns it on and off)\n"
    "  --help        show this text (also -h)\n"
    "  --version     show the version (also -v)\n"
    "\n"
    "keys: W up, A left, S down, D right (either case), or the arrow keys (the keypad's too,\n"
    "NumLock off); on any layout the keys where W, A, S and D sit on a US keyboard steer\n"
    "(Z Q S D on AZERTY). A gamepad's D-pad and left stick steer too; held, they repeat.\n"
    "M turns the sound off and on. Any other key is ignored.\n"
    "F11 or Alt+Enter switches fullscreen on and off.\n"
    "Games follow one another; close the window to quit. Items taken stay gone in the games\n"
    "that follow, while the maze keeps opening up.\n";

// Memory that cannot be had, at start-up (the back buffer, the window's) or
// later, ends the game with one line; the game thread may be drawing, so
// nothing is torn down.
[[noreturn]] void outOfMemory() {
    std::fputs("mazechase: out of memory\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

constexpr std::int64_t kMaxScale = 16;

int playGames(void* arg) {
    return runGames(static_cast<const GameOptions*>(arg));
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(outOfMemory);
    GameOptions options{0, 0, nullptr, kDefaultTickMs};
    kit::WindowOptions window{0, 0};
    std::string ignored;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0) {
            std::printf("mazechase %s\n", kVersion);
            return 0;
        }
        if (std::strcmp(arg, "--seed") == 0) {
            // A mistyped seed would silently give another maze than the one asked for.
            if (i + 1 >= argc) {
                std::fputs("mazechase: --seed needs a value, a whole number 0 to 4294967295\n", stderr);
                return 2;
            }
            std::int64_t seed = 0;
            if (!parseDecimal(argv[i + 1], 0, 0xFFFFFFFFll, &seed)) {
                std::fprintf(stderr, "mazechase: --seed wants a whole number 0 to 4294967295, not '%s'\n",
                             argv[i + 1]);
                return 2;
            }
            options.seed = static_cast<std::uint32_t>(seed);
            options.hasSeed = 1;
            ++i;
            continue;
        }
        if (std::strcmp(arg, "--tick-ms") == 0) {
            if (i + 1 >= argc) {
                std::fputs("mazechase: --tick-ms needs a value (see --help)\n", stderr);
                return 2;
            }
            std::int64_t ms = 0;
            if (!parseDecimal(argv[i + 1], kMinTickMs, kMaxTickMs, &ms)) {
                std::fprintf(stderr, "mazechase: --tick-ms wants a whole number 10 to 100, not '%s'\n",
                             argv[i + 1]);
                return 2;
            }
            options.tickMs = static_cast<std::int32_t>(ms);
            ++i;
            continue;
        }
        if (std::strcmp(arg, "--lang") == 0) {
            if (i + 1 >= argc || !parseLanguage(argv[i + 1], &options.language)) {
                std::fprintf(stderr, "mazechase: --lang wants zh or en, not '%s'\n",
                             i + 1 < argc ? argv[i + 1] : "");
                return 2;
            }
            ++i;
            continue;
        }
        if (std::strcmp(arg, "--mute") == 0) {
            kit::setSoundMuted(true);
            continue;
        }
        if (std::strcmp(arg, "--fullscreen") == 0) {
            window.fullscreen = 1;
            continue;
        }
        if (std::strcmp(arg, "--scale") == 0) {
            std::int64_t scale = 0;
            if (i + 1 >= argc || !parseDecimal(argv[i + 1], 1, kMaxScale, &scale)) {
                std::fprintf(stderr, "mazechase: --scale wants a whole number 1 to %d, not '%s'\n",
                             static_cast<int>(kMaxScale), i + 1 < argc ? argv[i + 1] : "");
                return 2;
            }
            window.scale = static_cast<std::int32_t>(scale);
            ++i;
            continue;
        }
        // Anything else is ignored, as the game always has, but not silently.
        ignored += ignored.empty() ? "'" : " '";
        ignored += arg;
        ignored += "'";
    }
    if (!ignored.empty()) std::fprintf(stderr, "mazechase: ignoring %s (see --help)\n", ignored.c_str());
    kit::setWindowOptions(&window);
    return kit::runWindowed(playGames, &options, "mazechase");
}
