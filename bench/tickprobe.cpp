// tickprobe.cpp -- times the real game in its window: tick period against the bare sleep, start-up, a timed
// run
//
// Runs the game exactly as mazechase does (runGames with a fixed seed, on the
// game thread that kit::runWindowed starts), with no keys typed, so the
// player waits on the entrance and every tick is one frame and one sleep.
//
//   tickprobe ticks N [P]  times 200 bare 10 ms sleeps on the game thread once
//                          the window is open (the floor), then the periods of N
//                          ticks paced at P ms (default: the game's default);
//                          prints {tick_ms, sleep_median_us, sleep_p99_us,
//                          tick_median_us, tick_p99_us} as one JSON line
//   tickprobe first-frame  ends the process with status 0 at the first frame
//                          presented, for a start-up time taken from outside
//   tickprobe run MS       plays for MS milliseconds, then stops with status 0
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/host.h"
#include "kit/kit.h"
#include "loop/game.h"
#include "world/numbers.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSeed = 1;
constexpr int kSleepSamples = 200;
constexpr std::int32_t kSleepMs = 10;

enum class Mode { kTicks, kFirstFrame, kRun };

struct Probe {
    Mode mode = Mode::kTicks;
    std::int32_t ticks = 0;  // kTicks: periods to record
    std::int32_t tickMs = kDefaultTickMs;
    std::int32_t runMs = 0;   // kRun: how long to play
    Clock::time_point start;  // kRun: when the game thread began
    Clock::time_point lastTick;
    bool haveLastTick = false;
    std::vector<double> sleepUs;
    std::vector<double> tickUs;
};

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The value at fraction q of the sorted samples (nearest rank).
double quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    std::size_t rank = static_cast<std::size_t>(q * static_cast<double>(samples.size()) + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, samples.size());
    return samples[rank - 1];
}

// Before the first tick of the first game, with the window open: the floor.
int onGame(void* ctx, std::int32_t game, const Maze*, const Player*, const Robot*) {
    auto* probe = static_cast<Probe*>(ctx);
    if (probe->mode == Mode::kTicks && game == 1) {
        for (int i = 0; i < kSleepSamples; ++i) {
            const auto t0 = Clock::now();
            kit::Sleep(kSleepMs);
            probe->sleepUs.push_back(micros(Clock::now() - t0));
        }
    }
    probe->haveLastTick = false;
    return 1;
}

int onTick(void* ctx, const TickInfo*, const Maze*, const Player*, const Robot*) {
    auto* probe = static_cast<Probe*>(ctx);
    const auto now = Clock::now();
    if (probe->mode == Mode::kRun)
        return now - probe->start < std::chrono::milliseconds(probe->runMs) ? 1 : 0;
    if (probe->haveLastTick) probe->tickUs.push_back(micros(now - probe->lastTick));
    probe->lastTick = now;
    probe->haveLastTick = true;
    return static_cast<std::int32_t>(probe->tickUs.size()) < probe->ticks ? 1 : 0;
}

void exitAtFirstPresent(void*, const kit::IMAGE*) {
    std::_Exit(0);
}

int play(void* arg) {
    auto* probe = static_cast<Probe*>(arg);
    probe->start = Clock::now();
    if (probe->mode == Mode::kFirstFrame) kit::setPresentHook(exitAtFirstPresent, nullptr);
    const GameHooks hooks{probe, onGame, onTick, nullptr};
    const GameOptions options{1, kSeed, &hooks, probe->tickMs};
    const int result = runGames(&options);
    if (probe->mode == Mode::kTicks) {
        std::printf(
            "{\"tick_ms\": %d, \"sleep_median_us\": %.1f, \"sleep_p99_us\": %.1f, \"tick_median_us\": %.1f, "
            "\"tick_p99_us\": %.1f}\n",
            probe->tickMs, quantile(probe->sleepUs, 0.5), quantile(probe->sleepUs, 0.99),
            quantile(probe->tickUs, 0.5), quantile(probe->tickUs, 0.99));
        std::fflush(stdout);
    }
    return result;
}

// A whole positive decimal number below 10^9 into *out; 1 on success.
int parseCount(const char* text, std::int32_t* out) {
    std::int64_t value = 0;
    if (!parseDecimal(text, 1, 999999999, &value)) return 0;
    *out = static_cast<std::int32_t>(value);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    static Probe probe;
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "ticks") == 0 && (argc == 3 || argc == 4) && parseCount(argv[2], &probe.ticks) &&
        (argc == 3 ||
         (parseCount(argv[3], &probe.tickMs) && probe.tickMs >= kMinTickMs && probe.tickMs <= kMaxTickMs))) {
        probe.mode = Mode::kTicks;
        probe.sleepUs.reserve(kSleepSamples);
        probe.tickUs.reserve(static_cast<std::size_t>(probe.ticks));
    } else if (std::strcmp(mode, "first-frame") == 0 && argc == 2) {
        probe.mode = Mode::kFirstFrame;
    } else if (std::strcmp(mode, "run") == 0 && argc == 3 && parseCount(argv[2], &probe.runMs)) {
        probe.mode = Mode::kRun;
    } else {
        std::fprintf(stderr, "usage: tickprobe ticks N [P] | first-frame | run MS\n");
        return 2;
    }
    return kit::runWindowed(play, &probe, "mazechase");
}
