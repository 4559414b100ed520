// mazechase_main.cpp -- the windowed game's command line and its hand-over to the window
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kit/host.h"
#include "kit/kit.h"
#include "kit/record.h"
#include "kit/sound.h"
#include "loop/arguments.h"
#include "loop/game.h"
#include "render/language.h"
#include "world/numbers.h"

namespace {

// Turns the command line into a run of the game in a window. main parses the arguments into game
// options, a window request and at most one record to write or to play, gathers what the game
// needs in one Play and hands it to kit::runWindowed together with playGames. playGames puts the
// recorder or the replay in place before it calls runGames, so that the run goes through it from
// its first step. A faulty command line or an unusable record ends the program with status 2
// before a window is asked for.
constexpr const char* kVersion = MAZECHASE_VERSION;

// The limits are spelled out as plain text here: 10, 100 and 30 repeat kMinTickMs, kMaxTickMs and
// kDefaultTickMs, and 16 repeats kMaxScale. A change to one of those constants has to be made in
// this text by hand.
constexpr const char* kUsage =
    "mazechase: a maze chase. Steer from the top-left entrance to the bottom-right exit;\n"
    "five seconds after your first move a robot sets out after you. Black holes send you\n"
    "elsewhere, a sword throws the robot back, poison freezes you for two seconds, and a\n"
    "move repeated quickly gives a short burst of speed. The game speaks Chinese unless\n"
    "started with --lang en, which shows every text in English.\n"
    "\n"
    "usage: mazechase [--seed N] [--tick-ms N] [--lang zh|en] [--scale N] [--fullscreen] [--mute]\n"
    "                 [--help] [--version] [--record FILE | --replay FILE]\n"
    "  --seed N      play the maze of seed N (0 to 4294967295) instead of one from the clock\n"
    "  --tick-ms N   how fast the robot moves: one game tick lasts N ms, 10 to 100 (default 30);\n"
    "                the robot steps every 6 ticks, so a smaller N makes it faster and a larger\n"
    "                one an easier game (60 is relaxed, 100 slow)\n"
    "  --lang L      the language of the panel and the messages: zh Chinese (the default) or\n"
    "                en English\n"
    "  --scale N     open the window at N times the frame's size (1 to 16) when that fits the\n"
    "                screen; without it, the largest whole scale that fits\n"
    "  --fullscreen  start in fullscreen\n"
    "  --record FILE  write the games as they are played to FILE, a record that\n"
    "                 mazesim --replay and mazechase --replay play again exactly\n"
    "  --replay FILE  show the record FILE at its own pace (the keyboard is not read);\n"
    "                 the program ends with status 0 at the record's end\n"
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
    // _Exit runs no destructors and no atexit handlers, and need not flush open streams, hence the
    // explicit flush before it.
    std::_Exit(1);
}

constexpr std::int64_t kMaxScale = 16;

// What the game thread is handed: the run, and the record it writes or plays.
struct Play {
    // A copy of main's options taken after parsing. A replay or a record changes this copy only,
    // so main's own options still tell what the command line gave.
    GameOptions options;
    std::FILE* record;  // --record: open for writing; else null
    kit::RecordHeader header;
    const kit::Record* replay;  // --replay: read whole; else null
    // Null without --replay; only replayEnded reads it, and that is installed only when replay is
    // set.
    const char* replayPath;
};

// The end of a replay ends the program: status 0 at the record's end, 2 with
// one line when the game read otherwise than recorded.
void replayEnded(void* ctx, const kit::ReplayState* state) {
    if (state->ended == 2) {
        std::fprintf(stderr, "mazechase: %s:%lld: %s (a record of another version, or a damaged one)\n",
                     shownText(static_cast<const Play*>(ctx)->replayPath).c_str(),
                     static_cast<long long>(state->line), state->reason);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Ends the process from inside the callback, because runGames has no hook here that could make
    // it return.
    std::_Exit(state->ended == 2 ? 2 : 0);
}

// A refused command line: one line, what it echoes shown with its control
// characters escaped.
int refuse(const std::string& message) {
    // Callers pass raw argument text; the escaping happens here, once, over the whole message. The
    // result is the status main returns.
    std::fprintf(stderr, "mazechase: %s\n", shownText(message).c_str());
    return 2;
}

// Called through kit::runWindowed with main's Play behind arg. main refuses --record together with
// --replay, so at most one of the two blocks below acts. A recorder that cannot start gives status
// 1 before a game is played.
int playGames(void* arg) {
    Play* play = static_cast<Play*>(arg);
    // The backend is the window's by now: the recorder and the replay sit in front of it.
    if (play->record != nullptr && kit::startRecording(play->record, &play->header) != 0) {
        std::fprintf(stderr, "mazechase: cannot write the record: %s\n", std::strerror(errno));
        return 1;
    }
    // The last argument comes back to replayEnded as its ctx, which is how that function finds the
    // path to name.
    if (play->replay != nullptr) kit::startReplay(play->replay, 1, replayEnded, play);
    // main leaves options.hooks null and runGames returns only when a hook stops it, so a run
    // started here does not come back through this return.
    return runGames(&play->options);
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before anything else so that the strings built while parsing are covered too. The
    // handler does not return, so a failed plain new ends the program instead of throwing
    // std::bad_alloc.
    std::set_new_handler(outOfMemory);
    // No seed, no hooks and the default pace; language is not listed and so keeps its member
    // default, Chinese.
    GameOptions options{0, 0, nullptr, kDefaultTickMs};
    const char* recordPath = nullptr;
    const char* replayPath = nullptr;
    // These two flags record that the option was given, which the value cannot tell: --tick-ms 30
    // leaves tickMs at its default and must still be refused beside --replay.
    bool hasTickMs = false;
    bool hasLang = false;
    // A scale of 0 lies outside the 1 to 16 that --scale accepts, so it can only mean that the
    // option was not given.
    kit::WindowOptions window{0, 0};
    // Collects the arguments that match no option, each quoted and separated by a space: foo and
    // bar give 'foo' 'bar'. They are reported once after the loop and the game still starts.
    std::string ignored;
    SeenOptions seen{};
    // Arguments are handled strictly from left to right, and an option with a value moves i past
    // it. --help and --version answer on the spot, so --seed x --help is refused for its seed,
    // while --help --seed x prints the help.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Every option counts once: a second --seed would silently win over the first.
        if (std::strncmp(arg, "--", 2) == 0 && !firstTime(&seen, arg)) {
            return refuse(std::string(arg) + " is given more than once");
        }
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
            // 64 bits wide so that the upper bound 4294967295 fits; within the accepted range the
            // cast to 32 bits loses nothing.
            std::int64_t seed = 0;
            if (!parseDecimal(argv[i + 1], 0, 0xFFFFFFFFll, &seed)) {
                return refuse(std::string("--seed wants a whole number 0 to 4294967295, not '") +
                              argv[i + 1] + "'");
            }
            options.seed = static_cast<std::uint32_t>(seed);
            // A flag of its own is needed because 0 is a valid seed: --seed 0 must not fall back
            // to the clock.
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
                return refuse(std::string("--tick-ms wants a whole number 10 to 100, not '") + argv[i + 1] +
                              "'");
            }
            options.tickMs = static_cast<std::int32_t>(ms);
            hasTickMs = true;
            ++i;
            continue;
        }
        if (std::strcmp(arg, "--lang") == 0) {
            if (i + 1 >= argc) return refuse("--lang needs a value (see --help)");
            if (!parseLanguage(argv[i + 1], &options.language)) {
                return refuse(std::string("--lang wants zh or en, not '") + argv[i + 1] + "'");
            }
            hasLang = true;
            ++i;
            continue;
        }
        // Only the path is kept here. The file is opened after the loop, once the whole command
        // line is known to be acceptable.
        if (std::strcmp(arg, "--record") == 0 || std::strcmp(arg, "--replay") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "mazechase: %s needs a file\n", arg);
                return 2;
            }
            (std::strcmp(arg, "--record") == 0 ? recordPath : replayPath) = argv[++i];
            continue;
        }
        // Sound, fullscreen and scale are not among the values a record's header carries, so these
        // options may go with --replay.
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
            if (i + 1 >= argc) return refuse("--scale needs a value (see --help)");
            if (!parseDecimal(argv[i + 1], 1, kMaxScale, &scale)) {
                return refuse("--scale wants a whole number 1 to " + std::to_string(kMaxScale) + ", not '" +
                              argv[i + 1] + "'");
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
    if (!ignored.empty())
        std::fprintf(stderr, "mazechase: ignoring %s (see --help)\n", shownText(ignored).c_str());
    Play play{options, nullptr, {}, nullptr, replayPath};
    // Declared at this level, not inside the block below, because play.replay points at it for as
    // long as the window runs.
    kit::Record replay;
    if (replayPath != nullptr) {
        if (recordPath != nullptr || options.hasSeed || hasTickMs || hasLang) {
            // Names only the first conflict in this order: with both --seed and --lang given, the
            // message speaks of --seed.
            std::fprintf(stderr,
                         "mazechase: --replay takes the seed, the pace and the language from the record; %s "
                         "cannot go with it\n",
                         recordPath != nullptr ? "--record"
                         : options.hasSeed     ? "--seed"
                         : hasTickMs           ? "--tick-ms"
                                               : "--lang");
            return 2;
        }
        kit::RecordError error;
        if (!kit::readRecordFile(replayPath, &replay, &error)) {
            if (error.line == 0) {
                std::fprintf(stderr, "mazechase: cannot read record %s: %s\n", shownText(replayPath).c_str(),
                             error.reason.c_str());
            } else {
                std::fprintf(stderr, "mazechase: %s:%lld: %s\n", shownText(replayPath).c_str(),
                             static_cast<long long>(error.line), error.reason.c_str());
            }
            return 2;
        }
        // The version text must match exactly; until it does, nothing from the record reaches
        // play.options.
        if (replay.header.program != kVersion) {
            std::fprintf(stderr,
                         "mazechase: %s:1: recorded by version %s, and this is %s (a run replays only on its "
                         "own version)\n",
                         shownText(replayPath).c_str(), replay.header.program.c_str(), kVersion);
            return 2;
        }
        // Without this flag runGames would ignore the recorded seed and take one from kit::time().
        play.options.hasSeed = 1;
        play.options.seed = replay.header.seed;
        play.options.tickMs = replay.header.tickMs;
        // A header without a language leaves the default in force, since --lang has already been
        // refused beside --replay.
        if (!replay.header.lang.empty() &&
            !parseLanguage(replay.header.lang.c_str(), &play.options.language)) {
            std::fprintf(stderr,
                         "mazechase: %s:1: recorded in the language '%s', which this version does not have\n",
                         shownText(replayPath).c_str(), replay.header.lang.c_str());
            return 2;
        }
        play.replay = &replay;
    }
    if (recordPath != nullptr) {
        // The seed the clock would give is taken now, so that the record can name it.
        if (!play.options.hasSeed) {
            // With the flag set, runGames uses this very seed; a second clock reading there could
            // differ from the one in the header.
            play.options.hasSeed = 1;
            play.options.seed = static_cast<std::uint32_t>(kit::time());
        }
        // Filled from play.options, not options, so that a seed just taken from the clock is
        // included. The replay branch above reads these same four fields back.
        play.header.program = kVersion;
        play.header.seed = play.options.seed;
        play.header.tickMs = play.options.tickMs;
        play.header.lang = languageName(play.options.language);
        // Mode wb empties an existing file, so this comes after every check of the command line: a
        // refused one leaves an old record untouched. Binary mode keeps line ends as written on
        // platforms that would translate them.
        play.record = std::fopen(recordPath, "wb");
        if (play.record == nullptr) {
            std::fprintf(stderr, "mazechase: cannot write record %s: %s\n", shownText(recordPath).c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    kit::setWindowOptions(&window);
    return kit::runWindowed(playGames, &play, "mazechase");
}
