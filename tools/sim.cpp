// sim.cpp -- mazesim's command line, its headless run of the game and its trace observer
#include "sim.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "keyscript.h"
#include "kit/backend.h"
#include "kit/kit.h"
#include "loop/game.h"
#include "render/frame.h"
#include "trace.h"

namespace {

constexpr const char* kUsage =
    "usage: mazesim --seed N [--keys FILE] [--games G] [--ticks T] [--tick-ms P] [--trace FILE|-]\n"
    "               [--png FILE]\n"
    "Plays mazechase headless on a virtual clock, as a pure function of the seed and the key script.\n"
    "  --seed N        seed of the random sequence, 0 to 4294967295 (required)\n"
    "  --keys FILE     key script, one \"T C\" line per typed key (time in ms, character)\n"
    "  --games G       stop once G games have ended\n"
    "  --ticks T       stop after the T-th tick of the run\n"
    "  --tick-ms P     how fast the robot moves: a tick lasts P ms, 10 to 100 (default 30); the\n"
    "                  virtual clock advances by each tick's paced sleep\n"
    "  --trace FILE    write the JSON Lines trace to FILE, - for standard output\n"
    "  --png FILE      write the back buffer as a PNG when the run stops\n"
    "  --help          show this text\n"
    "At least one of --games and --ticks is required.\n";

struct Options {
    std::uint32_t seed = 0;
    bool hasSeed = false;
    const char* keys = nullptr;
    std::int64_t games = 0;  // 0: no limit
    std::int64_t ticks = 0;
    std::int32_t tickMs = kDefaultTickMs;
    const char* trace = nullptr;
    const char* png = nullptr;
};

// The observer: writes the records and stops the run at its limit.
struct Run {
    const Options* options;
    std::FILE* trace;  // null when no trace is asked for
    std::int64_t ticks;
};

// A whole decimal number within [low, high].
bool parseNumber(const char* text, std::int64_t low, std::int64_t high, std::int64_t* out) {
    if (*text == '\0') return false;
    std::int64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > high) return false;
    }
    if (value < low) return false;
    *out = value;
    return true;
}

int fail(std::FILE* err, const std::string& message) {
    std::fprintf(err, "mazesim: %s\n", message.c_str());
    return 2;
}

void write(Run* run, const std::string& record) {
    if (run->trace != nullptr) std::fwrite(record.data(), 1, record.size(), run->trace);
}

int onGame(void* ctx, std::int32_t game, const Maze* maze, const Player*, const Robot*) {
    Run* run = static_cast<Run*>(ctx);
    write(run, gameRecord(game, kit::clock(), kit::randDraws(), run->options->tickMs, maze));
    return 1;
}

int onTick(void* ctx, const TickInfo* info, const Maze*, const Player* player, const Robot* robot) {
    Run* run = static_cast<Run*>(ctx);
    write(run, tickRecord(info, kit::clock(), kit::randDraws(), player, robot));
    ++run->ticks;
    return run->options->ticks == 0 || run->ticks < run->options->ticks;
}

int onEnded(void* ctx, std::int32_t game) {
    Run* run = static_cast<Run*>(ctx);
    return run->options->games == 0 || game < run->options->games;
}

// Reads the whole file at path into *text; false when it cannot be read.
bool readFile(const char* path, std::string* text) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, got);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace

int runMazesim(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, out);
            return 0;
        }
        const char* names[] = {"--seed", "--keys", "--games", "--ticks", "--tick-ms", "--trace", "--png"};
        bool known = false;
        for (const char* name : names) known = known || std::strcmp(arg, name) == 0;
        if (!known) return fail(err, std::string("unknown argument '") + arg + "' (see --help)");
        if (i + 1 >= argc) return fail(err, std::string(arg) + " needs a value");
        const char* value = argv[++i];
        std::int64_t number = 0;
        if (std::strcmp(arg, "--seed") == 0) {
            if (!parseNumber(value, 0, 4294967295LL, &number)) {
                return fail(err,
                            std::string("--seed wants a whole number 0 to 4294967295, not '") + value + "'");
            }
            options.seed = static_cast<std::uint32_t>(number);
            options.hasSeed = true;
        } else if (std::strcmp(arg, "--games") == 0 || std::strcmp(arg, "--ticks") == 0) {
            if (!parseNumber(value, 1, INT32_MAX, &number)) {
                return fail(err,
                            std::string(arg) + " wants a whole number 1 to 2147483647, not '" + value + "'");
            }
            if (std::strcmp(arg, "--games") == 0) {
                options.games = number;
            } else {
                options.ticks = number;
            }
        } else if (std::strcmp(arg, "--tick-ms") == 0) {
            if (!parseNumber(value, kMinTickMs, kMaxTickMs, &number)) {
                return fail(err,
                            std::string("--tick-ms wants a whole number 10 to 100, not '") + value + "'");
            }
            options.tickMs = static_cast<std::int32_t>(number);
        } else if (std::strcmp(arg, "--keys") == 0) {
            options.keys = value;
        } else if (std::strcmp(arg, "--trace") == 0) {
            options.trace = value;
        } else {
            options.png = value;
        }
    }
    if (!options.hasSeed) return fail(err, "--seed N is required (see --help)");
    if (options.games == 0 && options.ticks == 0) return fail(err, "give --games G, --ticks T or both");

    std::vector<ScriptKey> keys;
    if (options.keys != nullptr) {
        std::string text;
        if (!readFile(options.keys, &text)) {
            return fail(err,
                        std::string("cannot read key script ") + options.keys + ": " + std::strerror(errno));
        }
        ScriptError error{};
        if (!parseKeyScript(text.data(), text.size(), &keys, &error)) {
            return fail(err,
                        std::string(options.keys) + ":" + std::to_string(error.line) + ": " + error.reason);
        }
    }

    Run run{&options, nullptr, 0};
    bool traceToOut = options.trace != nullptr && std::strcmp(options.trace, "-") == 0;
    if (traceToOut) {
        run.trace = out;
    } else if (options.trace != nullptr) {
        run.trace = std::fopen(options.trace, "wb");
        if (run.trace == nullptr) {
            return fail(err,
                        std::string("cannot write trace ") + options.trace + ": " + std::strerror(errno));
        }
    }

    if (options.png != nullptr) {
        std::FILE* png = std::fopen(options.png, "wb");
        if (png == nullptr) {
            return fail(err, std::string("cannot write PNG ") + options.png + ": " + std::strerror(errno));
        }
        std::fclose(png);
    }

    kit::startHeadless();
    for (const ScriptKey& key : keys) kit::headlessAddKey(key.t, key.c);
    GameHooks hooks{&run, onGame, onTick, onEnded};
    GameOptions game{1, options.seed, &hooks, options.tickMs};
    runGames(&game);

    if (run.trace != nullptr) {
        bool ok = std::fflush(run.trace) == 0 && !std::ferror(run.trace);
        if (!traceToOut) ok = std::fclose(run.trace) == 0 && ok;
        if (!ok) return fail(err, std::string("cannot write trace ") + (traceToOut ? "-" : options.trace));
    }
    if (options.png != nullptr && !kit::writePng(pBackBuffer, options.png)) {
        return fail(err, std::string("cannot write PNG ") + options.png);
    }
    return 0;
}
