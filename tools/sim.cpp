// sim.cpp -- mazesim's command line, its headless run of the game and its trace observer
#include "sim.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "keyscript.h"
#include "kit/backend.h"
#include "kit/kit.h"
#include "kit/sound.h"
#include "loop/game.h"
#include "outfile.h"
#include "render/frame.h"
#include "render/language.h"
#include "trace.h"
#include "wav.h"
#include "world/numbers.h"

namespace {

constexpr const char* kUsage =
    "usage: mazesim --seed N [--keys FILE] [--games G] [--ticks T] [--tick-ms P] [--trace FILE|-]\n"
    "               [--png FILE] [--png-at MS] [--lang zh|en] [--wav FILE]\n"
    "Plays mazechase headless on a virtual clock, as a pure function of the seed and the key script.\n"
    "  --seed N        seed of the random sequence, 0 to 4294967295 (required)\n"
    "  --keys FILE     key script, one \"T C\" line per typed key (time in ms, character)\n"
    "  --games G       stop once G games have ended\n"
    "  --ticks T       stop after the T-th tick of the run\n"
    "  --tick-ms P     how fast the robot moves: a tick lasts P ms, 10 to 100 (default 30); the\n"
    "                  virtual clock advances by each tick's paced sleep\n"
    "  --trace FILE    write the JSON Lines trace to FILE, - for standard output\n"
    "  --png FILE      write the back buffer as a PNG when the run stops\n"
    "  --png-at MS     write instead the window as it stood at virtual time MS: the last frame\n"
    "                  presented at or before MS (a flash or the sword banner too); the run\n"
    "                  must last that long\n"
    "  --lang L        the language of the texts drawn: zh Chinese (the default) or en English;\n"
    "                  the trace is the same in both\n"
    "  --wav FILE      write the run's sound as a WAV file (48000 Hz, 16-bit mono), what the\n"
    "                  window would play on the virtual clock; a scripted M mutes and unmutes it\n"
    "  --help          show this text\n"
    "At least one of --games and --ticks is required; --games alone needs --keys, or no game ends.\n"
    "Two options never name the same file; a failed run leaves existing files as they were.\n";

struct Options {
    std::uint32_t seed = 0;
    bool hasSeed = false;
    const char* keys = nullptr;
    std::int64_t games = 0;  // 0: no limit
    std::int64_t ticks = 0;
    std::int32_t tickMs = kDefaultTickMs;
    const char* trace = nullptr;
    const char* png = nullptr;
    std::int64_t pngAt = -1;  // -1: the back buffer at the stop
    Language language = Language::kChinese;
    const char* wav = nullptr;
};

// The observer: writes the records and stops the run at its limit, or at
// once when a write fails.
struct Run {
    const Options* options;
    std::FILE* trace;  // null when no trace is asked for
    std::int64_t ticks;
    int writeError;  // errno of the first failed trace write; 0 none
};

int fail(std::FILE* err, const std::string& message) {
    std::fprintf(err, "mazesim: %s\n", message.c_str());
    return 2;
}

// Writes one record; false once a write has failed.
bool write(Run* run, const std::string& record) {
    if (run->trace == nullptr) return true;
    if (run->writeError == 0 && std::fwrite(record.data(), 1, record.size(), run->trace) != record.size()) {
        run->writeError = errno != 0 ? errno : EIO;
    }
    return run->writeError == 0;
}

int onGame(void* ctx, std::int32_t game, const Maze* maze, const Player*, const Robot*) {
    Run* run = static_cast<Run*>(ctx);
    return write(run, gameRecord(game, kit::clock(), kit::randDraws(), run->options->tickMs, maze)) ? 1 : 0;
}

int onTick(void* ctx, const TickInfo* info, const Maze*, const Player* player, const Robot* robot) {
    Run* run = static_cast<Run*>(ctx);
    if (!write(run, tickRecord(info, kit::clock(), kit::randDraws(), player, robot))) return 0;
    ++run->ticks;
    return run->options->ticks == 0 || run->ticks < run->options->ticks;
}

int onEnded(void* ctx, std::int32_t game) {
    Run* run = static_cast<Run*>(ctx);
    return run->options->games == 0 || game < run->options->games;
}

int addKey(void*, ScriptKey key) {
    kit::headlessAddKey(key.t, key.c);
    return 1;
}

// The files a run writes, so that every way out of the run abandons them alike.
struct Outputs {
    OutputFile trace;
    OutputFile png;
    OutputFile wav;
    ~Outputs() {
        discardOutput(&trace);
        discardOutput(&png);
        discardOutput(&wav);
    }
};

// The window as it stands at the virtual time at: a copy of every frame
// presented while the clock reads at or less, so the last one is kept.
struct Shot {
    std::int64_t at;
    kit::IMAGE* image;  // null until the first frame
    bool passed;        // a frame came after at
};

void keepShot(void* ctx, const kit::IMAGE* surface) {
    Shot* shot = static_cast<Shot*>(ctx);
    shot->passed = shot->passed || kit::clock() > shot->at;
    if (shot->passed) return;
    if (shot->image == nullptr) shot->image = new kit::IMAGE(surface->getwidth(), surface->getheight());
    *shot->image = *surface;
}

std::string reason(int error) {
    return std::strerror(error);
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
        const char* names[] = {"--seed",  "--keys", "--games",  "--ticks", "--tick-ms",
                               "--trace", "--png",  "--png-at", "--lang",  "--wav"};
        bool known = false;
        for (const char* name : names) known = known || std::strcmp(arg, name) == 0;
        if (!known) return fail(err, std::string("unknown argument '") + arg + "' (see --help)");
        if (i + 1 >= argc) return fail(err, std::string(arg) + " needs a value");
        const char* value = argv[++i];
        std::int64_t number = 0;
        if (std::strcmp(arg, "--seed") == 0) {
            if (!parseDecimal(value, 0, 4294967295LL, &number)) {
                return fail(err,
                            std::string("--seed wants a whole number 0 to 4294967295, not '") + value + "'");
            }
            options.seed = static_cast<std::uint32_t>(number);
            options.hasSeed = true;
        } else if (std::strcmp(arg, "--games") == 0 || std::strcmp(arg, "--ticks") == 0) {
            if (!parseDecimal(value, 1, INT32_MAX, &number)) {
                return fail(err,
                            std::string(arg) + " wants a whole number 1 to 2147483647, not '" + value + "'");
            }
            if (std::strcmp(arg, "--games") == 0) {
                options.games = number;
            } else {
                options.ticks = number;
            }
        } else if (std::strcmp(arg, "--tick-ms") == 0) {
            if (!parseDecimal(value, kMinTickMs, kMaxTickMs, &number)) {
                return fail(err,
                            std::string("--tick-ms wants a whole number 10 to 100, not '") + value + "'");
            }
            options.tickMs = static_cast<std::int32_t>(number);
        } else if (std::strcmp(arg, "--png-at") == 0) {
            if (!parseDecimal(value, 0, INT32_MAX, &options.pngAt)) {
                return fail(
                    err, std::string("--png-at wants a whole number 0 to 2147483647, not '") + value + "'");
            }
        } else if (std::strcmp(arg, "--lang") == 0) {
            if (!parseLanguage(value, &options.language)) {
                return fail(err, std::string("--lang wants zh or en, not '") + value + "'");
            }
        } else if (std::strcmp(arg, "--keys") == 0) {
            options.keys = value;
        } else if (std::strcmp(arg, "--trace") == 0) {
            options.trace = value;
        } else if (std::strcmp(arg, "--wav") == 0) {
            options.wav = value;
        } else {
            options.png = value;
        }
    }
    if (!options.hasSeed) return fail(err, "--seed N is required (see --help)");
    if (options.pngAt >= 0 && options.png == nullptr) return fail(err, "--png-at needs --png FILE");
    if (options.games == 0 && options.ticks == 0) return fail(err, "give --games G, --ticks T or both");

    if (options.games != 0 && options.ticks == 0 && options.keys == nullptr) {
        return fail(
            err,
            "--games without --keys never ends (no key is typed, so no game ends): give --keys or --ticks");
    }

    // Two options naming one file would overwrite one with the other: refused
    // before anything is opened for writing.
    struct Named {
        const char* option;
        const char* path;  // null: standard output
        bool given;
    } named[] = {
        {"--keys", options.keys, options.keys != nullptr},
        {"--trace",
         options.trace != nullptr && std::strcmp(options.trace, "-") == 0 ? nullptr : options.trace,
         options.trace != nullptr},
        {"--png", options.png, options.png != nullptr},
        {"--wav", options.wav != nullptr && std::strcmp(options.wav, "-") == 0 ? nullptr : options.wav,
         options.wav != nullptr},
    };
    constexpr int kNamed = static_cast<int>(sizeof named / sizeof named[0]);
    for (int i = 0; i < kNamed; ++i) {
        for (int j = i + 1; j < kNamed; ++j) {
            if (named[i].given && named[j].given && sameFile(named[i].path, named[j].path, out)) {
                return fail(err, std::string(named[i].option) + " and " + named[j].option +
                                     " name the same file " +
                                     (named[j].path != nullptr ? named[j].path : "(standard output)"));
            }
        }
    }

    kit::startHeadless();
    if (options.keys != nullptr) {
        std::FILE* file = std::fopen(options.keys, "rb");
        if (file == nullptr) {
            return fail(err, std::string("cannot read key script ") + options.keys + ": " + reason(errno));
        }
        ScriptError error{};
        const bool ok = readKeyScript(file, addKey, nullptr, &error) != 0;
        const int readError = errno;
        std::fclose(file);
        if (!ok && error.reason == nullptr) {
            return fail(err,
                        std::string("cannot read key script ") + options.keys + ": " + reason(readError));
        }
        if (!ok) {
            return fail(err,
                        std::string(options.keys) + ":" + std::to_string(error.line) + ": " + error.reason);
        }
    }

    Outputs outputs;
    if (options.trace != nullptr) {
        const int error = prepareOutput(&outputs.trace, options.trace, true, out);
        if (error != 0)
            return fail(err, std::string("cannot write trace ") + options.trace + ": " + reason(error));
    }
    if (options.png != nullptr) {
        const int error = prepareOutput(&outputs.png, options.png, false, out);
        if (error != 0)
            return fail(err, std::string("cannot write PNG ") + options.png + ": " + reason(error));
    }

    WavWriter wav{nullptr, 0, 0};
    if (options.wav != nullptr) {
        int error = prepareOutput(&outputs.wav, options.wav, true, out);
        if (error == 0) error = wavBegin(&wav, outputs.wav.file, kit::kSoundRate);
        if (error != 0)
            return fail(err, std::string("cannot write WAV ") + options.wav + ": " + reason(error));
        kit::startSoundRender(wavSamples, &wav);
    }

    Run run{&options, outputs.trace.file, 0, 0};
    GameHooks hooks{&run, onGame, onTick, onEnded};
    GameOptions game{1, options.seed, &hooks, options.tickMs, options.language};
    Shot shot{options.pngAt, nullptr, false};
    if (options.pngAt >= 0) kit::setPresentHook(keepShot, &shot);
    runGames(&game);
    kit::setPresentHook(nullptr, nullptr);
    const std::unique_ptr<kit::IMAGE> shown(shot.image);
    if (options.wav != nullptr) {
        kit::finishSoundRender();
        const int error = wavEnd(&wav);
        if (error != 0)
            return fail(err, std::string("cannot write WAV ") + options.wav + ": " + reason(error));
    }

    if (run.writeError != 0) {
        return fail(err, std::string("cannot write trace ") + options.trace + ": " + reason(run.writeError));
    }
    if (options.pngAt >= 0 && !shot.passed && options.pngAt > kit::clock()) {
        return fail(err, "the run stopped at " + std::to_string(kit::clock()) + " ms, before --png-at " +
                             std::to_string(options.pngAt) + ": give more --ticks or --games");
    }
    if (options.png != nullptr &&
        !kit::writePng(shown != nullptr ? shown.get() : pBackBuffer, outputs.png.writePath.c_str())) {
        return fail(err, std::string("cannot write PNG ") + options.png + ": " + reason(errno));
    }
    // Every file is complete before any replaces its target.
    for (int place = 0; place < 2; ++place) {
        if (options.trace != nullptr) {
            const int error = place ? placeOutput(&outputs.trace) : finishOutput(&outputs.trace);
            if (error != 0) {
                return fail(err, std::string("cannot write trace ") + options.trace + ": " + reason(error));
            }
        }
        if (options.png != nullptr) {
            const int error = place ? placeOutput(&outputs.png) : finishOutput(&outputs.png);
            if (error != 0)
                return fail(err, std::string("cannot write PNG ") + options.png + ": " + reason(error));
        }
        if (options.wav != nullptr) {
            const int error = place ? placeOutput(&outputs.wav) : finishOutput(&outputs.wav);
            if (error != 0)
                return fail(err, std::string("cannot write WAV ") + options.wav + ": " + reason(error));
        }
    }
    return 0;
}
