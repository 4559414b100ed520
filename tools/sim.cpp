// sim.cpp -- mazesim's command line, its headless run of the game and its trace observer
#include "sim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "animation.h"
#include "keyscript.h"
#include "kit/host.h"
#include "kit/kit.h"
#include "kit/record.h"
#include "kit/sound.h"
#include "loop/arguments.h"
#include "loop/game.h"
#include "outfile.h"
#include "tempfiles.h"
#include "trace.h"
#include "wav.h"
#include "world/numbers.h"

#ifdef _WIN32
// The key script reader judges every CR itself, so the script is opened without the text mode that
// would turn CR LF into LF before the reader saw it.
constexpr int O_BINARY_READ = O_BINARY;
#else
// There is no text mode to turn off here, so the flag is zero and adds nothing to the open call.
constexpr int O_BINARY_READ = 0;
#endif

namespace {

// The limits and defaults in this text are typed out, not built from kMinTickMs, kMaxTickMs or
// kDefaultTickMs, so a change to one of those needs a change here too.
constexpr const char* kUsage =
    "usage: mazesim --seed N [--keys FILE] [--games G] [--ticks T] [--tick-ms P] [--trace FILE|-]\n"
    "               [--png FILE] [--png-at MS] [--lang zh|en] [--record FILE] [--wav FILE]\n"
    "               [--apng FILE [--apng-from T] [--apng-to T]]\n"
    "       mazesim --replay FILE [--games G] [--ticks T] [--trace FILE|-] [--png FILE] [--apng FILE ...]\n"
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
    "  --record FILE   write the run's clock reads and keys as a record that --replay plays\n"
    "  --apng FILE     write the frames shown as an animated PNG: at most 25 a second, each\n"
    "                  lasting as long as it was on screen\n"
    "  --apng-from T   the animation begins at T ms of the game clock (default 0)\n"
    "  --apng-to T     the animation ends at T ms of the game clock (default: the run's end)\n"
    "  --replay FILE   play a record (mazechase --record): its seed, pace, clock and keys; without\n"
    "                  --games or --ticks it plays to the record's last whole line\n"
    "  --wav FILE      write the run's sound as a WAV file (48000 Hz, 16-bit mono), what the\n"
    "                  window would play on the virtual clock; a scripted M mutes and unmutes it\n"
    "  --help          show this text\n"
    "Without --replay, at least one of --games and --ticks is required; --games alone needs --keys,\n"
    "or no game ends.\n"
    "Two options never name the same file; a failed run leaves existing files as they were.\n";

// What the command line asked for. The strings point into argv and are not copied, so argv must
// outlive the run. With --replay, loadReplay later overwrites the seed, the pace and, when the
// record names one, the language.
struct Options {
    std::uint32_t seed = 0;
    bool hasSeed = false;
    const char* keys = nullptr;
    // The parser accepts nothing below 1 for --games and --ticks, so 0 can only mean that the
    // option was not given.
    std::int64_t games = 0;  // 0: no limit
    std::int64_t ticks = 0;
    std::int32_t tickMs = kDefaultTickMs;
    // Together with hasSeed and hasLang this tells a value that was typed from a default:
    // "--tick-ms 30" beside --replay is refused although 30 is the default.
    bool hasTickMs = false;
    bool hasLang = false;
    const char* trace = nullptr;
    const char* png = nullptr;
    std::int64_t pngAt = -1;  // -1: the back buffer at the stop
    Language language = Language::kChinese;
    const char* record = nullptr;
    const char* replay = nullptr;
    const char* apng = nullptr;
    std::int64_t apngFrom = -1;  // -1: not given
    std::int64_t apngTo = -1;
    const char* wav = nullptr;
};

// The key script as the run reads it. The stream's buffer is fixed, so it
// lives on the heap rather than on the stack.
struct KeyFeed {
    // Owned here and closed by the destructor, since the stream holds a copy of the number and
    // never closes it. It stays -1 when no script is given; 0 is a valid descriptor.
    int fd = -1;
    KeyStream* stream = new KeyStream{};
    bool failed = false;  // a malformed line or a failed read, met mid-run
    // Copying is ruled out because two copies would close the same descriptor and delete the same
    // stream.
    KeyFeed() = default;
    KeyFeed(const KeyFeed&) = delete;
    KeyFeed& operator=(const KeyFeed&) = delete;
    ~KeyFeed() {
        if (fd >= 0) close(fd);
        delete stream;
    }
};

// The observer: writes the records and stops the run at its limit, or at
// once when a write fails.
struct Run {
    // Borrowed, like the other pointers here: runMazesim keeps what they point to alive until
    // after runGames returns.
    const Options* options;
    std::FILE* trace;  // null when no trace is asked for
    std::int64_t ticks;
    int writeError;  // errno of the first failed trace write; 0 none
    // A replay's: the stops passed (tick ends and game ends) while the record
    // lasted, and the stop to end at (0: none), the last whole one.
    std::int64_t stops;
    // A dry run leaves this 0 and only counts. The real run gets the dry run's count: 120 tick
    // ends and 1 game end give 121, and the run ends at its 121st stop.
    std::int64_t stopAfter;
    const KeyFeed* keys;                    // the key script's feed; never null
    const kit::IMAGE* lastFrame = nullptr;  // the back buffer once the run stopped
};

// False once the replay has run out or disagreed: what the game did since
// rests on no recorded read, and is neither written nor counted.
bool replayLasts() {
    // A null state means that no replay is running, so nothing can run out. Otherwise ended is 0
    // while the record lasts, 1 once it ran out and 2 once it disagreed with the game.
    const kit::ReplayState* state = kit::replayState();
    return state == nullptr || state->ended == 0;
}

// Counts one stop and says whether it is the last. The count goes up even without a limit, because
// the dry run of a replay learns its length this way; call it exactly once for a tick end or a
// game end.
bool stopHere(Run* run) {
    ++run->stops;
    return run->stopAfter != 0 && run->stops >= run->stopAfter;
}

// Every message is one line: what it echoes (arguments, file names) is
// shown with its control characters escaped.
int fail(std::FILE* err, const std::string& message) {
    // Returns the exit status of a failed run, so that a caller can print its message and leave in
    // one statement.
    std::fprintf(err, "mazesim: %s\n", shownText(message).c_str());
    return 2;
}

// Writes one record; false once a write has failed.
bool write(Run* run, const std::string& record) {
    // Without a trace file a record counts as written, so the hooks go on counting ticks and stops
    // as they would with one.
    if (run->trace == nullptr) return true;
    // After the first failure nothing more is written, which keeps the first errno and leaves no
    // gap with later records behind it.
    if (run->writeError == 0 && std::fwrite(record.data(), 1, record.size(), run->trace) != record.size()) {
        // errno may still be 0 after a short write; EIO stands in, because a writeError of 0 would
        // read as success.
        run->writeError = errno != 0 ? errno : EIO;
    }
    return run->writeError == 0;
}

// Called when a game begins. As in the other hooks, returning 0 ends the run and anything else
// lets it go on. The replay and the key feed are checked first, so a game that began on missing
// input leaves no record.
int onGame(void* ctx, std::int32_t game, const Maze* maze, const Player*, const Robot*) {
    Run* run = static_cast<Run*>(ctx);
    if (!replayLasts()) return 0;
    if (run->keys->failed) return 0;
    return write(run, gameRecord(game, kit::observedClock(), kit::randDraws(), run->options->tickMs, maze))
               ? 1
               : 0;
}

// Called at the end of a tick. The order matters: the record is written before the tick is
// counted, and the limits are tested last, so the tick that reaches a limit is still in the trace.
// With --ticks 3 the count goes 1, 2, 3, and the third call writes its record and then returns 0.
int onTick(void* ctx, const TickInfo* info, const Maze*, const Player* player, const Robot* robot) {
    Run* run = static_cast<Run*>(ctx);
    // Tested before anything is counted, so a tick during which the record ran out adds nothing to
    // ticks or stops, and the dry run's count covers whole ticks only.
    if (!replayLasts()) return 0;
    if (run->keys->failed) return 0;  // the tick read a malformed line: the run ends before its record
    if (!write(run, tickRecord(info, kit::observedClock(), kit::randDraws(), player, robot))) return 0;
    ++run->ticks;
    if (stopHere(run)) return 0;
    return run->options->ticks == 0 || run->ticks < run->options->ticks;
}

int onEnded(void* ctx, std::int32_t game) {
    Run* run = static_cast<Run*>(ctx);
    // When the replay is over, the short circuit skips stopHere, so this ending is not counted as
    // a stop.
    if (!replayLasts() || stopHere(run)) return 0;
    // With --games 2, an ending with game 1 lets the run go on and one with game 2 stops it.
    return run->options->games == 0 || game < run->options->games;
}

// Called by the headless keyboard when no key is left: the script's next one.
void feedKeys(void* ctx) {
    KeyFeed* feed = static_cast<KeyFeed*>(ctx);
    ScriptKey key{};
    // Takes one key at a time, so the script is read no further than the run has come. A result of
    // 0, the script's end, adds no key and is no failure.
    const int got = nextScriptKey(feed->stream, &key);
    if (got > 0) kit::headlessAddKey(key.t, key.c);
    // There is no way to stop the run from here: the flag is seen by the next onGame or onTick,
    // which returns 0, and runMazesim then words the error from the stream.
    if (got < 0) feed->failed = true;
}

// Gives "PATH:LINE: REASON". The reason must not be null, so callers first sort out failed reads,
// which have none.
std::string scriptMessage(const char* path, const ScriptError& error) {
    return std::string(path) + ":" + std::to_string(error.line) + ": " + error.reason;
}

// Keeps the pointer and not a copy: the frame has to stay alive until runMazesim has written the
// PNG from it, after runGames has returned.
void onStopped(void* ctx, const kit::IMAGE* frame) {
    static_cast<Run*>(ctx)->lastFrame = frame;
}

// The files a run writes, so that every way out of the run abandons them alike.
struct Outputs {
    // The destructor runs after a successful run as well. By then finishOutput has nulled the file
    // pointers and placeOutput has cleared the temporary names, so discardOutput finds nothing to
    // close or remove.
    OutputFile trace;
    OutputFile png;
    OutputFile record;
    OutputFile apng;
    FrameTap tap;
    OutputFile wav;
    ~Outputs() {
        dropFrameTap(&tap);
        discardOutput(&apng);
        discardOutput(&trace);
        discardOutput(&png);
        discardOutput(&record);
        discardOutput(&wav);
    }
};

// The window as it stands at the virtual time at: a copy of every frame
// presented while the clock reads at or less, so the last one is kept.
struct Shot {
    std::int64_t at;
    kit::IMAGE* image;  // null until the first frame
    // Once set it stays set. It also proves to runMazesim that the run lasted beyond the time
    // asked for.
    bool passed;        // a frame came after at
};

// Runs for each frame presented. With --png-at 1000 and frames at 960, 1000 and 1040, the first is
// copied, the second replaces it, and the third sets passed and leaves the copy alone.
void keepShot(void* ctx, const kit::IMAGE* surface) {
    Shot* shot = static_cast<Shot*>(ctx);
    shot->passed = shot->passed || kit::observedClock() > shot->at;
    if (shot->passed) return;
    // Allocated once, at the size of the first frame, and reused for later ones. keepShot never
    // frees it; runMazesim takes it over after the run.
    if (shot->image == nullptr) shot->image = new kit::IMAGE(surface->getwidth(), surface->getheight());
    *shot->image = *surface;
}

// The C libraries word a few reasons differently (musl on node, MinGW's
// runtime on Windows): those are said in the same words on every build.
std::string reason(int error) {
#ifdef ELOOP
    if (error == ELOOP) return "Too many levels of symbolic links";
#endif
    if (error == ENAMETOOLONG) return "File name too long";
    // The text is copied into a string at once, since a later strerror call may overwrite the
    // library's buffer.
    return std::strerror(error);
}

// The path a --record or --trace value stands for in the same-file check: null for "-".
const char* recordPath(const char* path) {
    // An option that was not given also yields null, so the caller has to keep a separate flag to
    // tell it from standard output.
    return path != nullptr && std::strcmp(path, "-") == 0 ? nullptr : path;
}

// Reads the record of --replay into *record and takes the run's seed and
// pace from it. Returns 0, or the exit status after one line on err.
int loadReplay(Options* options, kit::Record* record, std::FILE* err) {
    // Picks the first clash in this order, so with both --keys and --seed given the message names
    // --keys. Options that only add outputs or limits, such as --wav and --ticks, are not listed
    // and may go with a replay.
    const char* given = options->keys != nullptr     ? "--keys"
                        : options->hasSeed           ? "--seed"
                        : options->hasTickMs         ? "--tick-ms"
                        : options->hasLang           ? "--lang"
                        : options->record != nullptr ? "--record"
                                                     : nullptr;
    if (given != nullptr) {
        return fail(
            err,
            std::string("--replay takes the seed, the pace, the language and the keys from the record; ") +
                given + " cannot go with it");
    }
    kit::RecordError error;
    if (!kit::readRecordFile(options->replay, record, &error)) {
        if (error.line == 0)
            return fail(err, std::string("cannot read record ") + options->replay + ": " + error.reason);
        return fail(err,
                    std::string(options->replay) + ":" + std::to_string(error.line) + ": " + error.reason);
    }
    // The versions must match exactly, because a replay feeds recorded reads to the game and holds
    // only while the game makes the same reads in the same order.
    if (record->header.program != MAZECHASE_VERSION) {
        return fail(err, std::string(options->replay) + ":1: recorded by version " + record->header.program +
                             ", and this is " MAZECHASE_VERSION " (a run replays only on its own version)");
    }
    // Set only after the clash test above, which would otherwise take the record's seed for one
    // typed by the user. hasSeed then satisfies the check for --seed in runMazesim.
    options->seed = record->header.seed;
    options->hasSeed = true;
    options->tickMs = record->header.tickMs;
    // A record without a language keeps the default, Chinese; one with an unknown language is
    // refused.
    if (!record->header.lang.empty() && !parseLanguage(record->header.lang.c_str(), &options->language)) {
        return fail(err, std::string(options->replay) + ":1: recorded in the language '" +
                             record->header.lang + "', which this version does not have");
    }
    return 0;
}

}  // namespace

// Works in stages: parse and check the options, check the key script, try out a replay, prepare
// the outputs, play, then complete and place the files. What can be refused without playing or
// writing is refused before the first prepareOutput. Returns 0, or 2 after one line on err.
int runMazesim(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    Options options;
    SeenOptions seen{};
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Acts as soon as it is reached, so a mistake in an earlier argument is reported instead
        // of the help.
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, out);
            return 0;
        }
        // Each name here needs its own branch below: the last else takes whatever is left as
        // --png, so a name added only to this list would set the PNG path.
        const char* names[] = {"--seed",   "--keys", "--games",     "--ticks",   "--tick-ms",
                               "--trace",  "--png",  "--png-at",    "--lang",    "--record",
                               "--replay", "--apng", "--apng-from", "--apng-to", "--wav"};
        bool known = false;
        for (const char* name : names) known = known || std::strcmp(arg, name) == 0;
        if (!known) return fail(err, std::string("unknown argument '") + arg + "' (see --help)");
        if (!firstTime(&seen, arg)) return fail(err, std::string(arg) + " is given more than once");
        if (i + 1 >= argc) return fail(err, std::string(arg) + " needs a value");
        // The next argument is taken as the value whatever it looks like, so "--png --help" names
        // a file called "--help".
        const char* value = argv[++i];
        std::int64_t number = 0;
        if (std::strcmp(arg, "--seed") == 0) {
            // Parsed into 64 bits and limited to 4294967295, so the cast to 32 bits below loses
            // nothing.
            if (!parseDecimal(value, 0, 4294967295LL, &number)) {
                return fail(err,
                            std::string("--seed wants a whole number 0 to 4294967295, not '") + value + "'");
            }
            options.seed = static_cast<std::uint32_t>(number);
            options.hasSeed = true;
        } else if (std::strcmp(arg, "--games") == 0 || std::strcmp(arg, "--ticks") == 0) {
            // 0 is refused because Options uses it for "no limit".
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
            options.hasTickMs = true;
        } else if (std::strcmp(arg, "--png-at") == 0) {
            if (!parseDecimal(value, 0, INT32_MAX, &options.pngAt)) {
                return fail(
                    err, std::string("--png-at wants a whole number 0 to 2147483647, not '") + value + "'");
            }
        } else if (std::strcmp(arg, "--lang") == 0) {
            if (!parseLanguage(value, &options.language)) {
                return fail(err, std::string("--lang wants zh or en, not '") + value + "'");
            }
            options.hasLang = true;
        } else if (std::strcmp(arg, "--keys") == 0) {
            options.keys = value;
        } else if (std::strcmp(arg, "--trace") == 0) {
            options.trace = value;
        } else if (std::strcmp(arg, "--apng-from") == 0 || std::strcmp(arg, "--apng-to") == 0) {
            if (!parseDecimal(value, 0, INT32_MAX, &number)) {
                return fail(err, std::string(arg) + " wants a whole number 0 to 2147483647 (ms), not '" +
                                     value + "'");
            }
            (std::strcmp(arg, "--apng-from") == 0 ? options.apngFrom : options.apngTo) = number;
        } else if (std::strcmp(arg, "--apng") == 0) {
            options.apng = value;
        } else if (std::strcmp(arg, "--record") == 0) {
            options.record = value;
        } else if (std::strcmp(arg, "--replay") == 0) {
            options.replay = value;
        } else if (std::strcmp(arg, "--wav") == 0) {
            options.wav = value;
        } else {
            options.png = value;
        }
    }
    if (options.apng != nullptr && options.pngAt >= 0) {
        return fail(err, "--png-at and --apng both take the frames shown: give one of them");
    }
    if (options.apng == nullptr && (options.apngFrom >= 0 || options.apngTo >= 0)) {
        return fail(err, "--apng-from and --apng-to cut the animation of --apng, which is not given");
    }
    // Equal times are refused too, as they would leave an animation of no length.
    if (options.apngFrom >= 0 && options.apngTo >= 0 && options.apngTo <= options.apngFrom) {
        return fail(err, "--apng-to must come after --apng-from");
    }
    // Lives at function level because the kit is handed a pointer to it, and the replay reads from
    // it until stopReplay.
    kit::Record record;
    // Comes before the check for --seed, since the record supplies the seed.
    if (options.replay != nullptr) {
        const int error = loadReplay(&options, &record, err);
        if (error != 0) return error;
    }
    if (!options.hasSeed) return fail(err, "--seed N is required (see --help)");
    if (options.pngAt >= 0 && options.png == nullptr) return fail(err, "--png-at needs --png FILE");
    // A replay needs no limit of its own: the end of its record stops it.
    if (options.replay == nullptr && options.games == 0 && options.ticks == 0) {
        return fail(err, "give --games G, --ticks T or both");
    }

    if (options.games != 0 && options.ticks == 0 && options.keys == nullptr && options.replay == nullptr) {
        return fail(
            err,
            "--games without --keys never ends (no key is typed, so no game ends): give --keys or --ticks");
    }

    // Two options naming one file would overwrite one with the other: refused
    // before anything is opened for writing.
    struct Named {
        const char* option;
        const char* path;  // null: standard output
        // Separates an option that is absent from one that means standard output, as both have a
        // null path.
        bool given;
    } named[] = {
        {"--keys", options.keys, options.keys != nullptr},
        {"--trace",
         options.trace != nullptr && std::strcmp(options.trace, "-") == 0 ? nullptr : options.trace,
         options.trace != nullptr},
        {"--png", options.png, options.png != nullptr},
        {"--record", recordPath(options.record), options.record != nullptr},
        {"--replay", options.replay, options.replay != nullptr},
        {"--apng", options.apng, options.apng != nullptr},
        {"--wav", options.wav != nullptr && std::strcmp(options.wav, "-") == 0 ? nullptr : options.wav,
         options.wav != nullptr},
    };
    constexpr int kNamed = static_cast<int>(sizeof named / sizeof named[0]);
    for (int i = 0; i < kNamed; ++i) {
        // Starting at i + 1 tests each pair once, 21 pairs for the seven entries. "--trace - --wav
        // -" is caught because both null paths stand for out, and so is "--trace -" when the shell
        // sends standard output to the file that --png names.
        for (int j = i + 1; j < kNamed; ++j) {
            if (named[i].given && named[j].given && sameFile(named[i].path, named[j].path, out)) {
                return fail(err, std::string(named[i].option) + " and " + named[j].option +
                                     " name the same file " +
                                     (named[j].path != nullptr ? named[j].path : "(standard output)"));
            }
        }
    }

    kit::startHeadless();
    // The script is read as the run reaches its keys. A regular file is
    // checked whole first (nothing kept), so that a malformed one writes
    // nothing; a pipe, FIFO or device is judged line by line as it is read.
    KeyFeed feed{};
    if (options.keys != nullptr) {
        feed.fd = open(options.keys, O_RDONLY | O_BINARY_READ);
        if (feed.fd < 0) {
            return fail(err, std::string("cannot read key script ") + options.keys + ": " + reason(errno));
        }
        struct stat st {};
        ScriptError error{};
        // If fstat fails the kind of file is unknown, and the script is read like a pipe, without
        // the check in advance.
        const bool known = fstat(feed.fd, &st) == 0;
        // On POSIX systems a directory opens for reading without an error, so it has to be turned
        // away by hand.
        if (known && S_ISDIR(st.st_mode)) {
            return fail(err, std::string("cannot read key script ") + options.keys + ": " + reason(EISDIR));
        }
        if (known && S_ISREG(st.st_mode)) {
            const bool ok = checkKeyScript(feed.fd, &error) != 0;
            // Saved at once, because building a message may change errno. It means something only
            // when the check failed with a null reason.
            const int readError = errno;
            if (!ok && error.reason == nullptr) {
                return fail(err,
                            std::string("cannot read key script ") + options.keys + ": " + reason(readError));
            }
            if (!ok) return fail(err, scriptMessage(options.keys, error));
            // The check has read this descriptor to its end and the run reads through the same
            // one; without going back the run would find no key at all.
            if (lseek(feed.fd, 0, SEEK_SET) != 0) {
                return fail(err,
                            std::string("cannot read key script ") + options.keys + ": " + reason(errno));
            }
        }
        feed.stream->fd = feed.fd;
        kit::setHeadlessKeyFeed(feedKeys, &feed);
    }

    // Whatever way the run ends, the kit is left on its own backend again.
    struct Restore {
        // Runs on every return from here on, also when nothing was replayed or recorded and after
        // the explicit stops below, so both calls must accept having nothing to stop.
        ~Restore() {
            kit::stopReplay();
            kit::stopRecording();
        }
    } restore;

    // A replay is played once to its end before anything is written: a record
    // that disagrees with the game or runs out early is refused with every
    // file left as it was, and the run then stops at the record's last whole
    // tick or ending.
    std::int64_t stopAfter = 0;
    if (options.replay != nullptr) {
        kit::startReplay(&record, 0, nullptr, nullptr);
        // The dry run has no trace file, so write does nothing, but it keeps to --games and
        // --ticks like the real one. Its ticks and stops are what the checks below use.
        Run dry{&options, nullptr, 0, 0, 0, 0, &feed};
        GameHooks dryHooks{&dry, onGame, onTick, onEnded};
        GameOptions dryGame{1, options.seed, &dryHooks, options.tickMs};
        runGames(&dryGame);
        // Copied before stopReplay, as the pointer leads to the kit's own state.
        const kit::ReplayState state = *kit::replayState();
        kit::stopReplay();
        const std::string where = std::string(options.replay) + ":" + std::to_string(state.line) + ": ";
        if (state.ended == 2) {
            return fail(err, where + state.reason + " (a record of another version, or a damaged one)");
        }
        // A limit was asked for and the record ran out first: --ticks 500 on a record of 300 whole
        // ticks is refused here, not cut short.
        if (state.ended == 1 && (options.games != 0 || options.ticks != 0)) {
            return fail(err, where + "the record ends after " + std::to_string(dry.ticks) +
                                 " whole ticks, before the run asked for stops");
        }
        if (state.ended == 1 && dry.stops == 0)
            return fail(err, where + "the record ends before its first tick");
        // If the dry run ended at --games or --ticks instead, stopAfter stays 0 and the same limit
        // ends the real run.
        if (state.ended == 1) stopAfter = dry.stops;
        // The dry run used up the clock and the record, so both are started afresh for the real
        // run.
        kit::startHeadless();
        kit::startReplay(&record, 0, nullptr, nullptr);
    }

    // From here on every return goes through the destructor of outputs, which removes the
    // temporary files not yet renamed.
    Outputs outputs;
    if (options.record != nullptr) {
        const int error = prepareOutput(&outputs.record, options.record, true, out);
        if (error != 0)
            return fail(err, std::string("cannot write record ") + options.record + ": " + reason(error));
        kit::RecordHeader header;
        // These are the fields that loadReplay checks and takes over when the record is played.
        header.program = MAZECHASE_VERSION;
        header.seed = options.seed;
        header.tickMs = options.tickMs;
        header.lang = languageName(options.language);
        const int written = kit::startRecording(outputs.record.file, &header);
        if (written != 0)
            return fail(err, std::string("cannot write record ") + options.record + ": " + reason(written));
    }
    if (options.apng != nullptr) {
        // Prepared before the run, so a path that cannot be written is refused before any game is
        // played. The stream argument is false because finishFrameTap opens the file itself by its
        // writePath.
        const int error = prepareOutput(&outputs.apng, options.apng, false, out);
        if (error != 0)
            return fail(err, std::string("cannot write APNG ") + options.apng + ": " + reason(error));
        // A missing start becomes 0, while a missing end is passed on as -1.
        startFrameTap(&outputs.tap, options.apngFrom < 0 ? 0 : options.apngFrom, options.apngTo);
    }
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

    // Declared outside the if because the kit keeps a pointer to it for the whole run.
    WavWriter wav{nullptr, 0, 0};
    if (options.wav != nullptr) {
        int error = prepareOutput(&outputs.wav, options.wav, true, out);
        // Runs only if the file was prepared, so the message below reports the first of the two
        // steps that failed.
        if (error == 0) error = wavBegin(&wav, outputs.wav.file, kit::kSoundRate);
        if (error != 0)
            return fail(err, std::string("cannot write WAV ") + options.wav + ": " + reason(error));
        kit::startSoundRender(wavSamples, &wav);
    }

    // The zeros are ticks, writeError and stops, in the order of the fields; stopAfter is 0 unless
    // a replay's record ran out in the dry run.
    Run run{&options, outputs.trace.file, 0, 0, 0, stopAfter, &feed};
    GameHooks hooks{&run, onGame, onTick, onEnded, onStopped};
    GameOptions game{1, options.seed, &hooks, options.tickMs, options.language};
    Shot shot{options.pngAt, nullptr, false};
    if (options.pngAt >= 0) kit::setPresentHook(keepShot, &shot);
    runGames(&game);
    // Taken away before shot goes out of scope, since the hook holds its address.
    kit::setPresentHook(nullptr, nullptr);
    // Takes over the copy made by keepShot, so that every return below frees it.
    const std::unique_ptr<kit::IMAGE> shown(shot.image);
    // Read while the replay still supplies the clock. The cast makes a reading that is negative in
    // 32 signed bits count as a time past 2147483647.
    const std::int64_t endMs = static_cast<std::uint32_t>(kit::observedClock());
    kit::stopReplay();
    kit::setHeadlessKeyFeed(nullptr, nullptr);

    // Tested before the outputs are completed: a bad script ended the run early, and what was
    // written so far covers only part of it.
    if (feed.failed) {
        // A null reason means a failed read. Its errno was saved in the stream, as errno itself
        // may have changed since.
        if (feed.stream->reader.error.reason == nullptr) {
            return fail(err, std::string("cannot read key script ") + options.keys + ": " +
                                 reason(feed.stream->readError));
        }
        return fail(err, scriptMessage(options.keys, feed.stream->reader.error));
    }
    if (options.apng != nullptr && !finishFrameTap(&outputs.tap, endMs, outputs.apng.writePath.c_str())) {
        return fail(err, std::string("cannot write APNG ") + options.apng + ": " +
                             (errno == EINVAL ? std::string("no frame was shown between the times asked for")
                                              : reason(errno)));
    }
    if (options.record != nullptr) {
        // The flush result is kept until recording has stopped, so recording ends on failure as
        // well, and everything is in the file before finishOutput syncs it.
        const int error = kit::flushRecording();
        kit::stopRecording();
        if (error != 0)
            return fail(err, std::string("cannot write record ") + options.record + ": " + reason(error));
    }
    if (options.wav != nullptr) {
        // Rendering ends before the writer does, so that no samples arrive after wavEnd.
        kit::finishSoundRender();
        const int error = wavEnd(&wav);
        if (error != 0)
            return fail(err, std::string("cannot write WAV ") + options.wav + ": " + reason(error));
    }

    // Comes before the --png-at check because a failed write stops the run early, and advice to
    // give more ticks would then miss the cause.
    if (run.writeError != 0) {
        return fail(err, std::string("cannot write trace ") + options.trace + ": " + reason(run.writeError));
    }
    // A frame after the time asked for is enough, and so is a clock that reached it. For --png-at
    // 5000 with the last frame at 4980, a run ending at 5010 gives that frame, while one ending at
    // 4990 is refused.
    if (options.pngAt >= 0 && !shot.passed && options.pngAt > endMs) {
        return fail(err, "the run stopped at " + std::to_string(endMs) + " ms, before --png-at " +
                             std::to_string(options.pngAt) + ": give more --ticks or --games");
    }
    // A signal from here on waits until every output is in place, or none.
    SignalHold hold;
    // Without --png-at, or when no frame had been presented by that time, the back buffer from
    // onStopped is written instead.
    if (options.png != nullptr &&
        !kit::writePng(shown != nullptr ? shown.get() : run.lastFrame, outputs.png.writePath.c_str())) {
        return fail(err, std::string("cannot write PNG ") + options.png + ": " + reason(errno));
    }
    // Every file is complete before any replaces its target.
    for (int place = 0; place < 2; ++place) {
        // The first pass, with place 0, flushes and syncs every output; the second renames them. A
        // full disk met in the first pass therefore returns before any target has been replaced.
        if (options.trace != nullptr) {
            const int error = place ? placeOutput(&outputs.trace) : finishOutput(&outputs.trace);
            if (error != 0) {
                return fail(err, std::string("cannot write trace ") + options.trace + ": " + reason(error));
            }
        }
        if (options.png != nullptr) {
            // This writer opened the path itself, so output->file is null and finishOutput reopens
            // the temporary file just to sync it. For a file written in place both passes have
            // nothing to do.
            const int error = place ? placeOutput(&outputs.png) : finishOutput(&outputs.png);
            if (error != 0)
                return fail(err, std::string("cannot write PNG ") + options.png + ": " + reason(error));
        }
        if (options.apng != nullptr) {
            const int error = place ? placeOutput(&outputs.apng) : finishOutput(&outputs.apng);
            if (error != 0)
                return fail(err, std::string("cannot write APNG ") + options.apng + ": " + reason(error));
        }
        if (options.record != nullptr) {
            const int error = place ? placeOutput(&outputs.record) : finishOutput(&outputs.record);
            if (error != 0)
                return fail(err, std::string("cannot write record ") + options.record + ": " + reason(error));
        }
        if (options.wav != nullptr) {
            // For standard output the first pass flushes without closing it, and the second does
            // nothing, as there is no temporary file.
            const int error = place ? placeOutput(&outputs.wav) : finishOutput(&outputs.wav);
            if (error != 0)
                return fail(err, std::string("cannot write WAV ") + options.wav + ": " + reason(error));
        }
    }
    return 0;
}
