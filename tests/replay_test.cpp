// replay_test.cpp -- records: recorded runs replay to their trace and frame; records cut or damaged
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/host.h"
#include "kit/kit.h"
#include "kit/record.h"
#include "loop/game.h"
#include "sim.h"
#include "support/sim_run.h"

namespace {

std::string tempPath(const std::string& name) {
    return testing::TempDir() + "replay_test_" + name;
}

std::string readFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "<missing>";
    std::string text = slurp(file);
    std::fclose(file);
    return text;
}

void writeFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string golden(const std::string& name) {
    return std::string(MAZECHASE_TEST_DATA) + "/golden/" + name;
}

// A one-line refusal naming what it says.
void expectRefusal(const Outcome& run, const std::string& mention, const std::string& shown) {
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    ASSERT_FALSE(run.err.empty()) << shown;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": " << run.err;
    EXPECT_EQ(run.err.rfind("mazesim: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(mention), std::string::npos) << shown << ": " << run.err;
}

// The golden runs (wins, losses, teleports, poison, both paces) recorded as
// they are played from their key scripts, then replayed from the record
// alone: the same trace as the golden file, the same frame at the end, with
// or without the run's own limit.
TEST(Replay, RecordedRunsReplayToTheSameTraceAndFrame) {
    struct Case {
        const char* name;
        const char* seed;
        const char* keys;
        std::vector<std::string> limit;
        const char* tickMs;
        const char* goldenTrace;  // nullptr: none to compare with
    } cases[] = {
        {"seed42", "42", "seed42.keys", {"--games", "2"}, "30", "seed42.jsonl"},
        {"seed11", "11", "seed11-paced.keys", {"--games", "1"}, "30", "seed11.jsonl"},
        {"seed42-tick10", "42", "seed42.keys", {"--games", "2"}, "10", "seed42-tick10.jsonl"},
        {"seed11-tick10", "11", "seed11.keys", {"--games", "1"}, "10", "seed11-tick10.jsonl"},
        {"seed11-ticks", "11", "seed11-paced.keys", {"--ticks", "700"}, "100", nullptr},
        // The English texts, their frame included, come back from the record.
        {"seed42-english", "42", "seed42.keys", {"--ticks", "600", "--lang", "en"}, "30", nullptr},
    };
    for (const Case& c : cases) {
        const std::string record = tempPath(std::string(c.name) + ".rec");
        const std::string trace = tempPath(std::string(c.name) + ".jsonl");
        const std::string png = tempPath(std::string(c.name) + ".png");
        std::vector<std::string> args = {"--seed",    c.seed,   "--keys",   golden(c.keys),
                                         "--tick-ms", c.tickMs, "--trace",  trace,
                                         "--png",     png,      "--record", record};
        args.insert(args.end(), c.limit.begin(), c.limit.end());
        Outcome played = runSim(args);
        const std::vector<std::string> limit(c.limit.begin(), c.limit.begin() + 2);
        ASSERT_EQ(played.status, 0) << c.name << ": " << played.err;
        const std::string expectedTrace = readFile(trace);
        const std::string expectedPng = readFile(png);
        if (c.goldenTrace != nullptr) {
            EXPECT_EQ(expectedTrace, readFile(golden(c.goldenTrace))) << c.name;
        }
        EXPECT_EQ(readFile(record).rfind(std::string("mazechase-record 1 program="), 0), 0u) << c.name;

        for (int limited = 0; limited < 2; ++limited) {
            std::vector<std::string> replay = {"--replay", record, "--trace", trace, "--png", png};
            if (limited) replay.insert(replay.end(), limit.begin(), limit.end());
            Outcome replayed = runSim(replay);
            ASSERT_EQ(replayed.status, 0) << c.name << ": " << replayed.err;
            EXPECT_EQ(readFile(trace), expectedTrace) << c.name << (limited ? " with its limit" : "");
            EXPECT_EQ(readFile(png), expectedPng) << c.name << (limited ? " with its limit" : "");
        }
        Outcome toOut = runSim({"--replay", record, "--trace", "-"});
        EXPECT_EQ(toOut.out, expectedTrace) << c.name;
    }
}

// The lines of text, each with its newline.
std::vector<std::string> wholeLines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        result.push_back(text.substr(start, nl + 1 - start));
    }
    return result;
}

// A record cut at any byte replays up to its last whole line, to a trace that
// begins the whole run's trace; or, cut inside its header or before its first
// tick, it is refused with one line. The more of it is kept, the more of the
// run it gives, and the whole of it gives all.
TEST(Replay, ARecordCutAnywhereReplaysToItsLastWholeLine) {
    const std::string record = tempPath("cut-full.rec");
    const std::string fullTrace = tempPath("cut-full.jsonl");
    ASSERT_EQ(runSim({"--seed", "42", "--keys", golden("seed42.keys"), "--games", "2", "--record", record,
                      "--trace", fullTrace})
                  .status,
              0);
    const std::string text = readFile(record);
    const std::string full = readFile(fullTrace);
    const std::size_t header = text.find('\n') + 1;
    ASSERT_GT(text.size(), header + 100);

    std::vector<std::size_t> cuts = {0, 1, header - 2, header - 1, header, header + 1, header + 2};
    std::size_t lineEnd = header;
    for (int i = 0; i < 3; ++i) {  // the ends of the first data lines, a byte before and after
        lineEnd = text.find('\n', lineEnd) + 1;
        cuts.insert(cuts.end(), {lineEnd - 1, lineEnd, lineEnd + 1});
    }
    std::uint32_t x = 2463534242u;  // a fixed xorshift: the same cuts every run
    for (int i = 0; i < 40; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        cuts.push_back(header + x % (text.size() - header));
    }
    cuts.insert(cuts.end(), {text.size() - 2, text.size() - 1, text.size()});
    std::sort(cuts.begin(), cuts.end());

    const std::string cutPath = tempPath("cut.rec");
    const std::string trace = tempPath("cut.jsonl");
    std::size_t previousLines = 0;
    for (std::size_t cut : cuts) {
        const std::string shown = "cut at " + std::to_string(cut) + " of " + std::to_string(text.size());
        writeFile(cutPath, text.substr(0, cut));
        std::remove(trace.c_str());
        Outcome run = runSim({"--replay", cutPath, "--trace", trace});
        if (cut < header) {
            expectRefusal(run, cutPath + ":1: ", shown);
            EXPECT_EQ(readFile(trace), "<missing>") << shown;
            continue;
        }
        if (run.status == 2) {
            expectRefusal(run, "before its first tick", shown);
            EXPECT_EQ(previousLines, 0u) << shown << ": a longer cut gave ticks";
            continue;
        }
        ASSERT_EQ(run.status, 0) << shown << ": " << run.err;
        const std::string got = readFile(trace);
        EXPECT_EQ(full.compare(0, got.size(), got), 0) << shown << ": not the start of the whole trace";
        const std::size_t count = wholeLines(got).size();
        EXPECT_GE(count, previousLines) << shown;
        previousLines = count;
    }
    EXPECT_EQ(readFile(trace), full) << "the whole record";
}

// A record that is damaged, of another program or format version, or that
// runs out before the stop asked for is refused with one line naming its
// line, and nothing is written.
TEST(Replay, DamagedRecordsAreRefusedWithTheirLine) {
    const std::string record = tempPath("damage-full.rec");
    ASSERT_EQ(
        runSim({"--seed", "42", "--keys", golden("seed42.keys"), "--games", "1", "--record", record}).status,
        0);
    const std::string text = readFile(record);
    std::vector<std::string> lines = wholeLines(text);
    ASSERT_GT(lines.size(), 4u);
    const std::string headerLine = lines[0];
    const std::string program = headerLine.substr(headerLine.find("program="));
    auto with = [&](std::size_t line, const std::string& replacement) {
        std::vector<std::string> changed = lines;
        changed[line] = replacement;
        std::string joined;
        for (const std::string& l : changed) joined += l;
        return joined;
    };
    // The third line with its first key poll made a clock read: the game polls
    // where the record says it read the clock.
    std::string third = lines[2];
    const std::size_t poll = third.find(" . ");
    ASSERT_NE(poll, std::string::npos);
    std::string diverged = third;
    diverged.replace(poll, 3, " 0 ");
    std::string skewed = third;
    skewed.replace(poll, 3, " ! k100 ");

    struct Case {
        const char* what;
        std::string text;
        std::string mention;
    } cases[] = {
        {"empty", "", ":1: the file is empty"},
        {"another format", "mazechase-trace 1 program=1\n", ":1: not a mazechase record"},
        {"another format version", with(0, "mazechase-record 2 " + program),
         ":1: a record of another format"},
        {"another program", with(0, "mazechase-record 1 program=0.0.0-other seed=42 tick-ms=30\n"),
         ":1: recorded by version 0.0.0-other"},
        {"a seed too large", with(0, "mazechase-record 1 program=x seed=4294967296 tick-ms=30\n"), ":1: "},
        {"a pace out of range", with(0, "mazechase-record 1 program=x seed=1 tick-ms=9\n"), ":1: "},
        {"an unknown field", with(0, headerLine.substr(0, headerLine.size() - 1) + " colour=red\n"), ":1: "},
        {"an unknown language", with(0, headerLine.substr(0, headerLine.find(" lang=")) + " lang=xx\n"),
         ":1: recorded in the language 'xx'"},
        {"a binary header", with(0, "mazechase-record 1\x01\n"), ":1: "},
        {"a bad token", with(3, "0 30 x\n"), ":4: a read is none of"},
        {"a key code too large", with(3, "! k256\n"), ":4: a key read"},
        {"a stray blank", with(3, "0  30\n"), ":4: a stray blank"},
        {"a CR inside a line", with(3, "0\r30\n"), ":4: a control"},
        {"a NUL", with(3, std::string("0 \0 30\n", 7)), ":4: a control"},
        {"a poll where the clock was read", with(2, diverged), ":3: the game polled the keys"},
        {"a key where none was", with(2, skewed), ":3: "},
    };
    const std::string damaged = tempPath("damaged.rec");
    const std::string trace = tempPath("damaged.jsonl");
    const std::string png = tempPath("damaged.png");
    for (const Case& c : cases) {
        writeFile(damaged, c.text);
        std::remove(trace.c_str());
        std::remove(png.c_str());
        expectRefusal(runSim({"--replay", damaged, "--trace", trace, "--png", png}), damaged + c.mention,
                      c.what);
        EXPECT_EQ(readFile(trace), "<missing>") << c.what;
        EXPECT_EQ(readFile(png), "<missing>") << c.what;
    }

    // The whole record holds one game: asking for two, or for more ticks than
    // it has, runs out; its last line is named.
    const std::string last = ":" + std::to_string(lines.size() + 1) + ": the record ends after ";
    expectRefusal(runSim({"--replay", record, "--games", "2", "--trace", trace}), record + last, "--games 2");
    expectRefusal(runSim({"--replay", record, "--ticks", "100000", "--trace", trace}), record + last,
                  "--ticks 100000");
    EXPECT_EQ(readFile(trace), "<missing>");

    // CR LF line ends (a record copied through Windows) read alike.
    std::string crlf;
    for (const std::string& l : lines) crlf += l.substr(0, l.size() - 1) + "\r\n";
    writeFile(damaged, crlf);
    Outcome lf = runSim({"--replay", record, "--trace", "-"});
    Outcome crlfRun = runSim({"--replay", damaged, "--trace", "-"});
    EXPECT_EQ(crlfRun.status, 0) << crlfRun.err;
    EXPECT_EQ(crlfRun.out, lf.out);
    EXPECT_FALSE(lf.out.empty());

    // A record gives the seed, the pace and the keys.
    for (std::vector<std::string> extra :
         std::vector<std::vector<std::string>>{{"--seed", "42"},
                                               {"--tick-ms", "30"},
                                               {"--lang", "zh"},
                                               {"--keys", golden("seed42.keys")},
                                               {"--record", damaged}}) {
        std::vector<std::string> args = {"--replay", record, "--ticks", "5"};
        args.insert(args.end(), extra.begin(), extra.end());
        expectRefusal(runSim(args), extra[0] + " cannot go with it", extra[0]);
    }
    expectRefusal(runSim({"--replay", tempPath("none.rec"), "--ticks", "5"}), "cannot read record",
                  "missing");
    expectRefusal(runSim({"--replay", record, "--trace", record}), "name the same file", "same file");

    // The animation's options.
    const std::string apng = tempPath("refused.png");
    struct ApngCase {
        std::vector<std::string> args;
        const char* mention;
    } apngCases[] = {
        {{"--apng-from", "100"}, "--apng-from and --apng-to cut the animation of --apng"},
        {{"--apng", apng, "--apng-from", "500", "--apng-to", "500"}, "--apng-to must come after --apng-from"},
        {{"--apng", apng, "--apng-to", "x"}, "--apng-to wants a whole number"},
        {{"--apng", apng, "--apng-from", "-1"}, "--apng-from wants a whole number"},
        {{"--apng", apng, "--trace", apng}, "name the same file"},
        {{"--apng", apng, "--apng-from", "900000"}, "no frame was shown between the times asked for"},
        {{"--apng", "/nonexistent/dir/a.png"}, "cannot write APNG /nonexistent/dir/a.png"},
    };
    for (const ApngCase& c : apngCases) {
        std::vector<std::string> args = {"--replay", record, "--ticks", "100"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::remove(apng.c_str());
        expectRefusal(runSim(args), c.mention, c.mention);
        EXPECT_TRUE(readFile(apng) == "<missing>") << c.mention;
    }
}

// The recorder keeps what the game read on disk as it goes: at every tick of
// a headless run, the file written so far holds every read made more than a
// second of the clock ago, and reads back as a record that far.
TEST(Replay, TheRecordOnDiskLagsTheRunByAtMostASecond) {
    const std::string path = tempPath("lag.rec");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    kit::startHeadless();
    for (std::int32_t t = 500; t < 20000; t += 700) kit::headlessAddKey(t, "dsdsas"[(t / 700) % 6]);
    kit::RecordHeader header;
    header.program = "test";
    header.seed = 5;
    header.tickMs = 30;
    ASSERT_EQ(kit::startRecording(file, &header), 0);

    struct Watch {
        std::string path;
        std::vector<std::pair<std::int32_t, std::size_t>> seen;  // at each tick: the clock, the reads on disk
        int failures = 0;
    } watch{path, {}, 0};
    auto onTick = [](void* ctx, const TickInfo*, const Maze*, const Player*, const Robot*) -> int {
        Watch* w = static_cast<Watch*>(ctx);
        kit::Record onDisk;
        kit::RecordError error;
        const std::string text = readFile(w->path);
        if (!kit::parseRecord(text.data(), text.size(), &onDisk, &error)) ++w->failures;
        w->seen.emplace_back(kit::observedClock(), onDisk.entries.size());
        return w->seen.size() < 600;
    };
    GameHooks hooks{&watch, nullptr, onTick, nullptr};
    GameOptions options{1, 5, &hooks, 30};
    runGames(&options);
    EXPECT_EQ(kit::flushRecording(), 0);
    kit::stopRecording();
    std::fclose(file);
    EXPECT_EQ(watch.seen.size(), 600u);
    EXPECT_EQ(watch.failures, 0);

    // The whole record: when each read was made (a poll or key read at the
    // clock value read before it).
    const std::string text = readFile(path);
    kit::Record record;
    kit::RecordError error;
    ASSERT_TRUE(kit::parseRecord(text.data(), text.size(), &record, &error)) << error.reason;
    std::vector<std::int32_t> madeAt;
    std::int32_t clock = 0;
    for (const kit::RecordEntry& e : record.entries) {
        if (e.kind == kit::kReadClock) clock = e.value;
        madeAt.push_back(clock);
    }
    for (const auto& [now, onDisk] : watch.seen) {
        const std::size_t older = std::lower_bound(madeAt.begin(), madeAt.end(), now - 1000) - madeAt.begin();
        EXPECT_GE(onDisk, older) << "at " << now << " ms: reads older than a second not on disk";
        EXPECT_LT(onDisk, record.entries.size()) << "at " << now << " ms";
    }

    // Every line's clock reads lie within a second and a tick of each other.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "mazechase-record 1 program=test seed=5 tick-ms=30\n");
    ASSERT_GT(record.lines, 10);
    std::int64_t line = 0;
    std::int32_t first = 0;
    for (const kit::RecordEntry& e : record.entries) {
        if (e.kind != kit::kReadClock) continue;
        if (e.line != line) {
            line = e.line;
            first = e.value;
        }
        EXPECT_LE(e.value - first, 1000 + 30) << "line " << line;
    }
}

}  // namespace
