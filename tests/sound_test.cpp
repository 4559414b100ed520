// sound_test.cpp -- the cues, the mixer and its limit, mute and the key M, and mazesim's WAV file
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/backend.h"
#include "kit/host.h"
#include "kit/kit.h"
#include "sim.h"

namespace {

// Copies a cue's own samples, as stored before any mixing, so that tests can compare them with
// what the mixer gives.
std::vector<std::int16_t> samplesOf(kit::Cue c) {
    std::int32_t n = 0;
    const std::int16_t* s = kit::detail::cueSamples(c, &n);
    return std::vector<std::int16_t>(s, s + n);
}

// Takes the next stretch of sound from the mixer. Each call moves the playing cues on, so two
// calls in a row give consecutive stretches, not the same one twice.
std::vector<std::int16_t> mixed(std::int32_t count) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    kit::detail::mixSound(out.data(), count);
    return out;
}

// The largest distance from zero, or 0 for no samples. Widening to int first lets -32768 become
// 32768, which 16 bits cannot hold.
int peakOf(const std::vector<std::int16_t>& s) {
    int peak = 0;
    for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

TEST(Sound, EachCueShortSoftAtItsEndsAndUnlikeTheOthers) {
    // The cast relies on the cues being numbered from 0 to kCueCount - 1 without gaps.
    for (std::int32_t c = 0; c < kit::kCueCount; ++c) {
        const std::vector<std::int16_t> s = samplesOf(static_cast<kit::Cue>(c));
        SCOPED_TRACE(c);
        // Under the win flash's 0.75 s or the lose flash's 1.5 s; long
        // enough to be heard.
        EXPECT_GE(s.size(), std::size_t{kit::kSoundRate / 100});
        // The bounds are 10 ms and 1.1 s, written as fractions of the sample rate so that they
        // hold at any rate.
        EXPECT_LE(s.size(), std::size_t{kit::kSoundRate * 11 / 10});
        // Fades in and out: no click at either end.
        EXPECT_LE(std::abs(s.front()), 64);
        EXPECT_LE(std::abs(s.back()), 64);
        // Audible (the step is the softest, about -31 dBFS), and a third of
        // the full scale at most, so that cues overlap well below the
        // limiter's knee.
        EXPECT_GE(peakOf(s), 600);
        EXPECT_LE(peakOf(s), 32767 / 3);
    }
    // Every two cues sound different from their start (the player's and the
    // robot's teleport and poison included): their first 50 ms correlate weakly.
    const std::int32_t w = kit::kSoundRate / 20;
    for (std::int32_t a = 0; a < kit::kCueCount; ++a) {
        // Starting at a + 1 takes each pair once and never compares a cue with itself.
        for (std::int32_t b = a + 1; b < kit::kCueCount; ++b) {
            const std::vector<std::int16_t> x = samplesOf(static_cast<kit::Cue>(a));
            const std::vector<std::int16_t> y = samplesOf(static_cast<kit::Cue>(b));
            double xy = 0, xx = 0, yy = 0;
            for (std::int32_t i = 0; i < w; ++i) {
                // A cue may be shorter than the 50 ms window, so the rest of it counts as silence.
                const double u = i < static_cast<std::int32_t>(x.size()) ? x[static_cast<std::size_t>(i)] : 0;
                const double v = i < static_cast<std::int32_t>(y.size()) ? y[static_cast<std::size_t>(i)] : 0;
                xy += u * v;
                xx += u * u;
                yy += v * v;
            }
            // Dividing by both energies takes loudness out: samples 1, 2 against 2, 4 give 10 /
            // sqrt(5 * 20) = 1, a full match despite the doubled volume. The absolute value makes
            // an inverted copy count as alike too.
            EXPECT_LT(std::abs(xy) / std::sqrt(xx * yy), 0.5) << a << " and " << b;
        }
    }
}

TEST(Sound, MixIsThePlainSumBelowTheKneeAndNeverClipsAbove) {
    kit::startHeadless();
    kit::detail::openSoundDevice();
    // Two cues raised together: sample for sample the sum of both.
    kit::cue(kit::Cue::Step);
    // Raised before anything is mixed, so both cues start at sample 0 of the next stretch.
    kit::cue(kit::Cue::Release);
    const std::vector<std::int16_t> step = samplesOf(kit::Cue::Step);
    const std::vector<std::int16_t> release = samplesOf(kit::Cue::Release);
    // The 500 samples past the end of the longer cue check that the sum falls back to plain
    // silence.
    const std::vector<std::int16_t> two = mixed(static_cast<std::int32_t>(release.size()) + 500);
    for (std::size_t i = 0; i < two.size(); ++i) {
        // Added as int. Each cue peaks at 32767 / 3 = 10922 at most, so two reach no more than
        // 21844 and fit in 16 bits.
        const int want = (i < step.size() ? step[i] : 0) + (i < release.size() ? release[i] : 0);
        ASSERT_EQ(two[i], want) << "sample " << i;
    }
    // Far more loud cues at once than the mixer plays: bent below the full
    // scale, the louder sum never the quieter sample, then silence again.
    for (int i = 0; i < 40; ++i) kit::cue(kit::Cue::Catch);
    const std::vector<std::int16_t> catches = samplesOf(kit::Cue::Catch);
    const std::vector<std::int16_t> loud = mixed(static_cast<std::int32_t>(catches.size()) + 500);
    EXPECT_LT(peakOf(loud), 32767);
    // More than one cue's peak of at most 10922 could give, so the copies really do add up before
    // they are bent.
    EXPECT_GT(peakOf(loud), 16384);
    // All copies start together, so each mixed sample depends on one sample of the cue. Where the
    // cue rises the mix may not fall, and the other way round; equal results pass, since the bent
    // curve can round two inputs to one value.
    for (std::size_t i = 1; i < catches.size(); ++i) {
        if (catches[i] > catches[i - 1]) {
            ASSERT_GE(loud[i], loud[i - 1]) << "sample " << i;
        } else if (catches[i] < catches[i - 1]) {
            ASSERT_LE(loud[i], loud[i - 1]) << "sample " << i;
        }
    }
    for (std::size_t i = catches.size(); i < loud.size(); ++i) ASSERT_EQ(loud[i], 0);
    // Puts the shared sound state back, so the next test in this process starts fresh.
    kit::startHeadless();
}

TEST(Sound, KeyMTurnsMuteOverAndStillReachesTheGame) {
    kit::startHeadless();
    kit::selectBackend(nullptr);  // the key queue, as a window fills it
    kit::detail::openSoundDevice();
    EXPECT_FALSE(kit::soundMuted());
    kit::detail::pushKey('m');
    // Mute changes as the key is pushed, before the game reads it; the key still waits in the
    // queue for _getch.
    EXPECT_TRUE(kit::soundMuted());
    EXPECT_EQ(kit::_getch(), 'm');
    kit::cue(kit::Cue::Win);
    EXPECT_EQ(peakOf(mixed(4800)), 0) << "a muted cue sounded";
    // Any other key leaves mute as it is. It stays queued ahead of the M, and the two reads below
    // get both in the order pushed.
    kit::detail::pushKey('x');
    EXPECT_TRUE(kit::soundMuted());
    kit::detail::pushKey('M');
    EXPECT_FALSE(kit::soundMuted());
    EXPECT_EQ(kit::_getch(), 'x');
    EXPECT_EQ(kit::_getch(), 'M');
    kit::cue(kit::Cue::Win);
    // The same cue over the same length as the silent check above, so only the mute state makes
    // the difference.
    EXPECT_GT(peakOf(mixed(4800)), 1000);
    // --mute, then M: on.
    kit::setSoundMuted(true);
    kit::detail::pushKey('m');
    EXPECT_FALSE(kit::soundMuted());
    kit::startHeadless();
    EXPECT_FALSE(kit::soundMuted()) << "mute outlived the run";
}

// What a render's sink got.
bool collect(void* ctx, const std::int16_t* samples, std::int32_t count) {
    // The context must be the vector given to startSoundRender. Blocks are appended in the order
    // they arrive, so the vector ends up as the whole run's sound.
    auto* all = static_cast<std::vector<std::int16_t>*>(ctx);
    all->insert(all->end(), samples, samples + count);
    return true;
}

TEST(Sound, ACueTakesNoDrawMovesNoClockAndStartsAtItsMillisecond) {
    kit::startHeadless();
    kit::srand(5);
    std::vector<std::int16_t> all;
    // Started before the clock moves, so that the first 1234 ms are rendered as silence.
    kit::startSoundRender(collect, &all);
    kit::Sleep(1234);
    const std::uint64_t draws = kit::randDraws();
    for (std::int32_t c = 0; c < kit::kCueCount; ++c) kit::cue(static_cast<kit::Cue>(c));
    EXPECT_EQ(kit::randDraws(), draws);
    EXPECT_EQ(kit::clock(), 1234);
    // The first value after seeding with 5, if the cues drew nothing. Seeding again and drawing
    // once must give the same value, which checks the sequence itself and not only its count.
    const int next = kit::rand();
    kit::srand(5);
    EXPECT_EQ(next, kit::rand()) << "a cue moved the random sequence";
    // The vector is complete only after this: finishing lets the cues still playing run out.
    ASSERT_TRUE(kit::finishSoundRender());
    // Silence up to the clock's reading, then the cues; the render runs on
    // until the longest has ended.
    const std::size_t at = 1234 * kit::kSoundRate / 1000;
    ASSERT_GT(all.size(), at);
    for (std::size_t i = 0; i < at; ++i) ASSERT_EQ(all[i], 0) << "sample " << i;
    // Ten samples in, because cues fade in and the very first sample may be zero.
    EXPECT_NE(all[at + 10], 0);
    std::size_t longest = 0;
    for (std::int32_t c = 0; c < kit::kCueCount; ++c)
        longest = std::max(longest, samplesOf(static_cast<kit::Cue>(c)).size());
    EXPECT_EQ(all.size(), at + longest);
    kit::startHeadless();
}

TEST(Sound, ScriptedMSilencesTheRenderBetweenItsTimes) {
    kit::startHeadless();
    // Either letter turns mute over, so the sound is off from 100 to 300 ms. Nothing here reads a
    // key; the clock passing these times is enough.
    kit::headlessAddKey(100, 'M');
    kit::headlessAddKey(300, 'm');
    std::vector<std::int16_t> all;
    kit::startSoundRender(collect, &all);
    kit::Sleep(50);
    kit::cue(kit::Cue::Step);  // heard
    kit::Sleep(100);
    kit::cue(kit::Cue::Step);  // at 150: muted
    kit::Sleep(200);
    kit::cue(kit::Cue::Step);  // at 350: heard
    ASSERT_TRUE(kit::finishSoundRender());
    const std::size_t perMs = kit::kSoundRate / 1000;
    // The peak in the 20 ms from the given time. Past the end of the render it returns 0.
    auto loudNear = [&](std::size_t ms) {
        int peak = 0;
        for (std::size_t i = ms * perMs; i < (ms + 20) * perMs && i < all.size(); ++i)
            peak = std::max(peak, std::abs(static_cast<int>(all[i])));
        return peak;
    };
    EXPECT_GT(loudNear(50), 500);
    EXPECT_EQ(loudNear(150), 0);
    EXPECT_GT(loudNear(350), 500);
    kit::startHeadless();
}

// ---- mazesim --wav ---------------------------------------------------------------

std::string slurp(const std::string& path) {
    // A file that cannot be opened gives the same empty text as an empty file, so callers check
    // the size or content.
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return text;
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome runSim(std::vector<std::string> args) {
    // The arguments are taken by value so that the program's name can go in front. The pointers
    // are collected only afterwards, since inserting later would leave them dangling.
    args.insert(args.begin(), "mazesim");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    // Every run reuses these two files. Opening them with "w+b" empties them, and the outcome
    // keeps its own copy of the text, so an earlier result survives the next run.
    const std::string outPath = testing::TempDir() + "sound_out";
    const std::string errPath = testing::TempDir() + "sound_err";
    std::FILE* out = std::fopen(outPath.c_str(), "w+b");
    std::FILE* err = std::fopen(errPath.c_str(), "w+b");
    const int status = runMazesim(static_cast<int>(argv.size()), argv.data(), out, err);
    // Closed before reading back, because buffered output may not have reached the files yet.
    std::fclose(out);
    std::fclose(err);
    return Outcome{status, slurp(outPath), slurp(errPath)};
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    // Lowest byte first: 0x2C, 0x01, 0, 0 gives 44 + 256 = 300. Going through unsigned char keeps
    // a byte of 0x80 or more from spreading its sign over the higher bits. Four bytes must exist
    // from the given position.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

TEST(MazesimWav, TheRunsSoundWithItsSizesAndTheSameTrace) {
    const std::string keys = std::string(MAZECHASE_TEST_DATA) + "/golden/seed42.keys";
    const std::string wav = testing::TempDir() + "sound_run.wav";
    const std::string withWav = testing::TempDir() + "sound_run.jsonl";
    const std::string without = testing::TempDir() + "sound_plain.jsonl";
    Outcome run = runSim({"--seed", "42", "--keys", keys, "--games", "2", "--trace", withWav, "--wav", wav});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(runSim({"--seed", "42", "--keys", keys, "--games", "2", "--trace", without}).status, 0);
    // Writing sound must not change the game, so the traces match byte for byte.
    EXPECT_EQ(slurp(withWav), slurp(without));

    const std::string file = slurp(wav);
    ASSERT_GT(file.size(), 44u);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    // The RIFF size leaves out its own 8-byte start and the data size the whole 44-byte header: a
    // file of 1044 bytes holds 1036 and 1000.
    EXPECT_EQ(le32(file, 4), file.size() - 8);
    EXPECT_EQ(le32(file, 24), static_cast<std::uint32_t>(kit::kSoundRate));
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(le32(file, 40), file.size() - 44);
    // As long as the run's virtual time at least (the last tick's reading).
    const std::string trace = slurp(withWav);
    const std::size_t t = trace.rfind("\"t\":");
    ASSERT_NE(t, std::string::npos);
    // Skips the four characters of the key to its number; strtol stops at the first character that
    // is not a digit.
    const long lastMs = std::strtol(trace.c_str() + t + 4, nullptr, 10);
    // Two bytes a sample on one channel, so half of the data bytes is the number of samples.
    EXPECT_GE((file.size() - 44) / 2, static_cast<std::size_t>(lastMs) * (kit::kSoundRate / 1000));

    // To standard output: the same file.
    Outcome piped = runSim({"--seed", "42", "--keys", keys, "--games", "2", "--wav", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, file);
}

TEST(MazesimWav, RefusedWithOneLine) {
    const std::string same = testing::TempDir() + "sound_same";
    struct Case {
        std::vector<std::string> args;
        const char* mention;
    } cases[] = {
        {{"--seed", "1", "--ticks", "2", "--wav"}, "--wav"},
        {{"--seed", "1", "--ticks", "2", "--wav", "/nonexistent/dir/s.wav"},
         "cannot write WAV /nonexistent/dir/s.wav"},
        {{"--seed", "1", "--ticks", "2", "--wav", same, "--trace", same}, "name the same file"},
        {{"--seed", "1", "--ticks", "2", "--wav", "-", "--trace", "-"}, "name the same file"},
    };
    for (const Case& c : cases) {
        Outcome run = runSim(c.args);
        EXPECT_EQ(run.status, 2) << c.mention;
        // The first line break must be the last character, which means exactly one line. For an
        // empty text both sides are npos, and the check for the mention below catches that case.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
    }
    Outcome help = runSim({"--help"});
    EXPECT_NE(help.out.find("--wav FILE"), std::string::npos);
}

}  // namespace
