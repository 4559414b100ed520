// mazesim_test.cpp -- mazesim's key script reader, command line, trace records and walls code
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "keyscript.h"
#include "loop/game.h"
#include "sim.h"
#include "support/grid_search.h"
#include "support/sim_run.h"
#include "trace.h"
#include "world/actors.h"
#include "world/maze.h"

namespace {

// ---- key script -------------------------------------------------------------

TEST(KeyScript, ReadsKeysAndSkipsBlankAndCommentLines) {
    const std::string text =
        "# typed by hand\n"
        "0 d\n"
        "\n"
        "40 D\n"
        "40 ~\n"
        "#\n"
        "2147483647 !";  // no newline at the end
    std::vector<ScriptKey> keys;
    ScriptError error{};
    ASSERT_EQ(parseKeyScript(text.data(), text.size(), &keys, &error), 1)
        << error.line << ": " << error.reason;
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].t, 0);
    EXPECT_EQ(keys[0].c, 'd');
    EXPECT_EQ(keys[1].t, 40);
    EXPECT_EQ(keys[1].c, 'D');
    EXPECT_EQ(keys[2].c, '~');
    EXPECT_EQ(keys[3].t, 2147483647);
    EXPECT_EQ(keys[3].c, '!');

    ASSERT_EQ(parseKeyScript("", 0, &keys, &error), 1);
    EXPECT_TRUE(keys.empty());
}

TEST(KeyScript, CrLfLineEndingsReadAsLf) {
    // A script saved on Windows gives the keys of its LF twin, line for line.
    const std::string lf = "# typed by hand\n0 d\n\n40 D\n#\n2147483647 !\n";
    std::string crlf;
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const std::string& text : {crlf, crlf.substr(0, crlf.size() - 2), crlf + "\r\n\r\n"}) {
        std::vector<ScriptKey> keys;
        std::vector<ScriptKey> want;
        ScriptError error{};
        ASSERT_EQ(parseKeyScript(lf.data(), lf.size(), &want, &error), 1);
        ASSERT_EQ(parseKeyScript(text.data(), text.size(), &keys, &error), 1)
            << error.line << ": " << error.reason;
        ASSERT_EQ(keys.size(), want.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].t, want[i].t);
            EXPECT_EQ(keys[i].c, want[i].c);
        }
    }
}

TEST(KeyScript, MalformedLinesAreNamed) {
    struct Case {
        std::string text;
        int line;
    } cases[] = {
        {"10  d\n", 1},
        {"10 dd\n", 1},
        {" 10 d\n", 1},
        {"10d\n", 1},
        {"d\n", 1},
        {"10 \n", 1},
        {"10 d \n", 1},
        {"-5 d\n", 1},
        {"+5 d\n", 1},
        {"10\td\n", 1},
        {"10 d\r", 1},      // a CR not before an LF
        {"10 d\r\r\n", 1},  // only one CR belongs to the line ending
        {"10\r d\n", 1},
        {"5 a\r\n\r\r\n", 2},  // a line of a lone CR is not empty
        {"5 a\r\n10 \r\n", 2},
        {"5 a\n# a lone\r in a comment\n", 2},  // a CR not before an LF, in a comment too
        {"#\r", 1},
        {"10 \x7f\n", 1},
        {"10 \x01\n", 1},
        {"2147483648 d\n", 1},
        {"99999999999999999999 d\n", 1},
        {"# ok\n\n5 a\n7 s\n6 d\n", 5},  // a time below the previous line's
        {"5 a\n5 a\n5 \xc3\xa9\n", 3},   // a byte outside ASCII
        {"5 a\n# caf\xc3\xa9\n", 2},     // even in a comment
        {"5 a\n\n\n10 b c\n", 4},
        {std::string("5 a\n1\0 b\n", 9), 2},
        {std::string("5 a\n# a NUL \0 in a comment\n", 27), 2},
        {std::string("\0\0\0\0", 4), 1},
        {"5 a\n6 b\n123", 3},  // a last line without its newline is judged too
    };
    for (const Case& c : cases) {
        std::vector<ScriptKey> keys;
        ScriptError error{0, nullptr};
        EXPECT_EQ(parseKeyScript(c.text.data(), c.text.size(), &keys, &error), 0) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.reason, nullptr) << c.text;
    }
}

// The stream reader gives the same keys and the same verdict whichever way
// the script is cut into pieces, down to one byte at a time.
TEST(KeyScript, PiecesReadLikeTheWhole) {
    const std::string scripts[] = {
        "# typed by hand\n0 d\n\n40 D\n40 ~\n#\n2147483647 !",
        "10 a\n20 b\n30 c\n",
        "5 a\n7 s\n6 d\n",
        "5 a\n# caf\xc3\xa9\n",
        "5 a\n\n\n10 b c\n",
        "99999999999999999999 d\n",
        "0 d\r\n# a comment\r with a CR\r\n\r\n5 s\r\n7 w",
        "10 d\r",
        "5 a\r\n\r\r\n",
        "# a comment longer than any buffer " + std::string(70000, 'x') + "\n12 q\n",
    };
    auto keep = [](void* ctx, ScriptKey key) {
        static_cast<std::vector<ScriptKey>*>(ctx)->push_back(key);
        return 1;
    };
    for (const std::string& text : scripts) {
        std::vector<ScriptKey> whole;
        ScriptError wholeError{0, nullptr};
        const int wholeOk = parseKeyScript(text.data(), text.size(), &whole, &wholeError);
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, text.size()}) {
            ScriptReader reader{};
            std::vector<ScriptKey> keys;
            int ok = 1;
            for (std::size_t at = 0; ok && at < text.size(); at += piece) {
                ok = feedKeyScript(&reader, text.data() + at, std::min(piece, text.size() - at), keep, &keys);
            }
            ok = ok && finishKeyScript(&reader, keep, &keys);
            ASSERT_EQ(ok, wholeOk) << text.substr(0, 40) << " in pieces of " << piece;
            ASSERT_EQ(keys.size(), wholeOk ? whole.size() : keys.size());
            for (std::size_t i = 0; wholeOk && i < keys.size(); ++i) {
                EXPECT_EQ(keys[i].t, whole[i].t);
                EXPECT_EQ(keys[i].c, whole[i].c);
            }
            if (!wholeOk) {
                EXPECT_EQ(reader.error.line, wholeError.line) << text.substr(0, 40);
                EXPECT_STREQ(reader.error.reason, wholeError.reason);
            }
        }

        // And from a file, as mazesim reads it.
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::rewind(file);
        std::vector<ScriptKey> keys;
        ScriptError error{0, nullptr};
        EXPECT_EQ(readKeyScript(file, keep, &keys, &error), wholeOk);
        std::fclose(file);
        EXPECT_EQ(keys.size(), wholeOk ? whole.size() : keys.size());
        if (!wholeOk) {
            EXPECT_EQ(error.line, wholeError.line);
        }

        // And key by key as a run pulls them, after the first pass's check.
        file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fflush(file);
        ASSERT_EQ(lseek(fileno(file), 0, SEEK_SET), 0);
        EXPECT_EQ(checkKeyScript(fileno(file), &error), wholeOk);
        if (!wholeOk) {
            EXPECT_EQ(error.line, wholeError.line);
        }
        ASSERT_EQ(lseek(fileno(file), 0, SEEK_SET), 0);
        auto stream = std::make_unique<KeyStream>();
        stream->fd = fileno(file);
        std::vector<ScriptKey> pulled;
        ScriptKey key{};
        int got = 0;
        while ((got = nextScriptKey(stream.get(), &key)) == 1) pulled.push_back(key);
        std::fclose(file);
        EXPECT_EQ(got, wholeOk ? 0 : -1);
        ASSERT_EQ(pulled.size(), wholeOk ? whole.size() : pulled.size());
        for (std::size_t i = 0; i < pulled.size(); ++i) {
            EXPECT_EQ(pulled[i].t, whole[i].t);
            EXPECT_EQ(pulled[i].c, whole[i].c);
        }
        if (!wholeOk) {
            EXPECT_EQ(stream->reader.error.line, wholeError.line);
            EXPECT_STREQ(stream->reader.error.reason, wholeError.reason);
        }
    }
}

// A pipe is read no further than the key asked for: the keys already written
// come out while the writer still holds the pipe open (a read past them would
// block the test), and the end comes once it closes.
TEST(KeyScript, PipeReadKeyByKey) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string first = "0 a\n# note\n5 b\n";
    ASSERT_EQ(write(ends[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    auto stream = std::make_unique<KeyStream>();
    stream->fd = ends[0];
    ScriptKey key{};
    ASSERT_EQ(nextScriptKey(stream.get(), &key), 1);
    EXPECT_EQ(key.c, 'a');
    ASSERT_EQ(nextScriptKey(stream.get(), &key), 1);
    EXPECT_EQ(key.t, 5);
    EXPECT_EQ(key.c, 'b');
    const std::string rest = "4 c\n";  // below the previous time: line 4 is malformed
    ASSERT_EQ(write(ends[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(ends[1]);
    EXPECT_EQ(nextScriptKey(stream.get(), &key), -1);
    EXPECT_EQ(stream->reader.error.line, 4);
    EXPECT_EQ(nextScriptKey(stream.get(), &key), -1);  // and stays refused
    close(ends[0]);
}

// Line numbers past 2^31 are counted, not wrapped into negative ones.
TEST(KeyScript, LineNumbersPastThirtyTwoBits) {
    ScriptReader reader{};
    reader.newlines = 2147483647;  // as after that many lines
    const std::string text = "\n#\n5 x\n4 y\n";
    EXPECT_EQ(feedKeyScript(&reader, text.data(), text.size(), nullptr, nullptr), 0);
    EXPECT_EQ(reader.error.line, 2147483648LL + 3);
}

// ---- walls code ---------------------------------------------------------------

TEST(Trace, WallsRoundTrip) {
    auto maze = std::make_unique<Maze>();
    maze->rows = 2;
    maze->cols = 3;
    int next = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c, next = (next + 7) % 16)
            for (int d = 0; d < 4; ++d) maze->cells[r][c].walls[d] = (next >> d) & 1;
    std::string text = encodeWalls(maze.get());
    EXPECT_EQ(text, "07e5c3");
    auto back = std::make_unique<Maze>();
    ASSERT_EQ(decodeWalls(text.data(), text.size(), 2, 3, back.get()), 1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            for (int d = 0; d < 4; ++d) EXPECT_EQ(back->cells[r][c].walls[d], maze->cells[r][c].walls[d]);

    EXPECT_EQ(decodeWalls("07e5c", 5, 2, 3, back.get()), 0);
    EXPECT_EQ(decodeWalls("07E5c3", 6, 2, 3, back.get()), 0);
    EXPECT_EQ(decodeWalls("07g5c3", 6, 2, 3, back.get()), 0);
}

// ---- the runner -----------------------------------------------------------------

std::string tempPath(const char* name) {
    return testing::TempDir() + name;
}

void writeFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        result.push_back(text.substr(start, nl - start));
    }
    EXPECT_EQ(start, text.size()) << "the last record lacks its newline";
    return result;
}

// The raw text of a top-level field: a number, null, "string" (without its
// quotes) or a bracketed value.
std::string field(const std::string& record, const std::string& name) {
    std::size_t at = record.find("\"" + name + "\":");
    if (at == std::string::npos) return "<missing>";
    at += name.size() + 3;
    if (record[at] == '"') return record.substr(at + 1, record.find('"', at + 1) - at - 1);
    std::size_t end = at;
    int depth = 0;
    while (end < record.size() && (depth > 0 || (record[end] != ',' && record[end] != '}'))) {
        if (record[end] == '[' || record[end] == '{') ++depth;
        if (record[end] == ']' || record[end] == '}') --depth;
        ++end;
    }
    return record.substr(at, end - at);
}

// The draw count is written whole: a long idle run draws past 2^32.
TEST(Trace, DrawCountPastThirtyTwoBits) {
    auto maze = std::make_unique<Maze>();
    maze->rows = 1;
    maze->cols = 1;
    Player player{};
    Robot robot{};
    TickInfo info{1, 1, 0, kEndNone};
    for (std::uint64_t rng : {0ull, 4294967295ull, 4294967296ull + 5, 18446744073709551615ull}) {
        EXPECT_EQ(field(tickRecord(&info, 0, rng, &player, &robot), "rng"), std::to_string(rng));
        EXPECT_EQ(field(gameRecord(1, 0, rng, 30, maze.get()), "rng"), std::to_string(rng));
    }
}

TEST(Mazesim, SameSeedSameTraceAndItsMazeHolds) {
    Outcome first = runSim({"--seed", "7", "--ticks", "300", "--trace", "-"});
    Outcome second = runSim({"--seed", "7", "--ticks", "300", "--trace", "-"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, second.out);

    std::vector<std::string> records = lines(first.out);
    ASSERT_EQ(records.size(), 301u);
    const std::string& game = records[0];
    EXPECT_EQ(field(game, "type"), "game");
    EXPECT_EQ(field(game, "game"), "1");
    EXPECT_EQ(field(game, "t"), "0");

    std::string walls = field(game, "walls");
    auto maze = std::make_unique<Maze>();
    ASSERT_EQ(decodeWalls(walls.data(), walls.size(), kRows, kCols, maze.get()), 1);
    int open = 0;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const Cell& cell = maze->cells[r][c];
            if (c + 1 < kCols) {
                ASSERT_EQ(cell.walls[kRight], maze->cells[r][c + 1].walls[kLeft]) << r << "," << c;
                open += cell.walls[kRight] == 0;
            }
            if (r + 1 < kRows) {
                ASSERT_EQ(cell.walls[kDown], maze->cells[r + 1][c].walls[kUp]) << r << "," << c;
                open += cell.walls[kDown] == 0;
            }
            if (r == 0) {
                EXPECT_EQ(cell.walls[kUp], c == 0 ? 0 : 1) << "top of column " << c;
            }
            if (r == kRows - 1) {
                EXPECT_EQ(cell.walls[kDown], c == kCols - 1 ? 0 : 1) << "bottom of column " << c;
            }
            if (c == 0) {
                EXPECT_EQ(cell.walls[kLeft], 1) << "left of row " << r;
            }
            if (c == kCols - 1) {
                EXPECT_EQ(cell.walls[kRight], 1) << "right of row " << r;
            }
        }
    }
    EXPECT_GE(open, 1049);
    EXPECT_LE(open, 1049 + 87);
    // Every cell is reachable from the entrance.
    maze->rows = kRows;
    maze->cols = kCols;
    EXPECT_EQ(gridsearch::breadthFirst(maze.get(), 0, 0).reached, kRows * kCols);

    // Without keys nothing moves: 300 ticks at the default pace of 30 ms, the
    // world at rest.
    EXPECT_EQ(field(game, "tickMs"), "30");
    for (int i = 1; i <= 300; ++i) {
        const std::string& tick = records[static_cast<std::size_t>(i)];
        SCOPED_TRACE(tick);
        ASSERT_EQ(field(tick, "type"), "tick");
        EXPECT_EQ(field(tick, "game"), "1");
        EXPECT_EQ(field(tick, "tick"), std::to_string(i));
        EXPECT_EQ(field(tick, "t"), std::to_string(30 * (i - 1)));
        EXPECT_EQ(field(tick, "countdown"), "0");
        EXPECT_EQ(field(tick, "end"), "null");
        EXPECT_EQ(field(tick, "player"),
                  R"({"row":0,"col":0,"steps":5,"poisoned":0,"boosting":0,"cooldown":0,"sword":0})");
        EXPECT_EQ(field(tick, "robot"),
                  R"({"row":0,"col":0,"active":0,"delay":6,"counter":0,"pathLength":0,"poisoned":0,)"
                  R"("boosting":0,"cooldown":0,"doubled":0})");
    }
    EXPECT_NE(field(records[1], "items"), "<missing>");

    Outcome other = runSim({"--seed", "8", "--ticks", "1", "--trace", "-"});
    EXPECT_NE(field(lines(other.out)[0], "walls"), walls);
}

TEST(Mazesim, TickMsPacesTheVirtualClockAndIsRecorded) {
    // The same seed at each pace: the same world (walls and draws), ticks that
    // many ms apart, and the pace in the game record right after rng.
    Outcome base = runSim({"--seed", "5", "--ticks", "4", "--trace", "-"});
    ASSERT_EQ(base.status, 0) << base.err;
    const std::vector<std::string> baseRecords = lines(base.out);
    ASSERT_EQ(baseRecords.size(), 5u);
    struct Case {
        const char* value;
        int period;
    } cases[] = {{"10", 10}, {"11", 11}, {"30", 30}, {"99", 99}, {"100", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Outcome run = runSim({"--seed", "5", "--tick-ms", c.value, "--ticks", "4", "--trace", "-"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> records = lines(run.out);
        ASSERT_EQ(records.size(), 5u);
        const std::string& game = records[0];
        EXPECT_EQ(field(game, "tickMs"), c.value);
        std::string rng = "\"rng\":" + field(game, "rng") + ",";
        EXPECT_EQ(game.find(rng + "\"tickMs\":" + c.value + ","), game.find(rng)) << game;
        EXPECT_EQ(field(game, "walls"), field(baseRecords[0], "walls"));
        for (std::size_t i = 1; i < records.size(); ++i) {
            EXPECT_EQ(field(records[i], "t"), std::to_string(c.period * static_cast<int>(i - 1)));
            EXPECT_EQ(field(records[i], "rng"), field(baseRecords[i], "rng"));
        }
    }
}

// The whole numbers of a field such as "[[1,2,3,1],[4,5,6,0]]", in order.
std::vector<int> numbers(const std::string& text) {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] >= '0' && text[i] <= '9') {
            std::size_t end = i;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            out.push_back(std::stoi(text.substr(i, end - i)));
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

int robotField(const std::string& tick, const char* name) {
    return std::stoi(field(field(tick, "robot"), name));
}

// The time between two one-cell steps of the robot, by its delay: only for
// steps with plain ticks between them (each one pace after the last, so no
// move, teleport or banner of the player), the same delay throughout and no
// poison. A teleport or a throw-back starts the count afresh.
std::map<int, std::set<int>> robotStepGaps(const std::vector<std::string>& records, int tickMs) {
    std::map<int, std::set<int>> gaps;
    std::size_t lastStep = 0;  // 0: none yet
    for (std::size_t i = 2; i < records.size(); ++i) {
        const std::string& a = records[i - 1];
        const std::string& b = records[i];
        if (field(a, "type") != "tick" || field(b, "type") != "tick") {
            lastStep = 0;
            continue;
        }
        int moved = std::abs(robotField(a, "row") - robotField(b, "row")) +
                    std::abs(robotField(a, "col") - robotField(b, "col"));
        if (moved > 1) lastStep = 0;
        if (moved != 1) continue;
        if (lastStep != 0) {
            bool plain = true;
            for (std::size_t k = lastStep + 1; k <= i; ++k) {
                plain = plain &&
                        std::stoi(field(records[k], "t")) - std::stoi(field(records[k - 1], "t")) == tickMs &&
                        robotField(records[k], "delay") == robotField(b, "delay") &&
                        robotField(records[k], "poisoned") == 0;
            }
            if (plain) {
                gaps[robotField(b, "delay")].insert(std::stoi(field(b, "t")) -
                                                    std::stoi(field(records[lastStep], "t")));
            }
        }
        lastStep = i;
    }
    return gaps;
}

// A key script for a seed's first maze: the player walks an item-free way to
// a sword at least 8 cells (Manhattan) from the entrance, a move every 300
// ms, waits beside it until the robot is out and has started its boost, then
// takes it. The robot, thrown back with its speed doubled during its boost,
// keeps 3 ticks per step for the rest of its cooldown. Empty when the maze
// has no such sword.
std::string swordChaseKeys(const std::string& gameRecord) {
    std::string walls = field(gameRecord, "walls");
    auto maze = std::make_unique<Maze>();
    if (!decodeWalls(walls.data(), walls.size(), kRows, kCols, maze.get())) return "";
    std::vector<int> blocked(kRows * kCols, 0);
    for (const char* table : {"blackHoles", "swords", "poisons"}) {
        std::vector<int> n = numbers(field(gameRecord, table));
        for (std::size_t k = 0; k + 3 < n.size(); k += 4)
            blocked[static_cast<std::size_t>(n[k] * kCols + n[k + 1])] = 1;
    }
    const char keys[4] = {'w', 'd', 's', 'a'};
    // The walk ends on an item.
    const gridsearch::Reach reach =
        gridsearch::breadthFirst(maze.get(), 0, 0, {}, [&](std::int32_t r, std::int32_t c) {
            return blocked[static_cast<std::size_t>(r * kCols + c)] != 0;
        });
    std::vector<int> swordCells = numbers(field(gameRecord, "swords"));
    for (std::size_t k = 0; k + 3 < swordCells.size(); k += 4) {
        int row = swordCells[k], col = swordCells[k + 1];
        if (row + col < 8 || reach.distAt(row, col) < 0) continue;
        const std::string walk = reach.walkTo(row, col, keys);
        if (walk.size() > 16) continue;
        std::string script;
        for (std::size_t m = 0; m + 1 < walk.size(); ++m) {
            script += std::to_string(300 + 300 * m) + " " + walk[m] + "\n";
        }
        // The first move at 300 releases the robot at 5300; it starts its
        // boost at its first step, 6 ticks later.
        return script + "5700 " + walk.back() + "\n";
    }
    return "";
}

TEST(Mazesim, RobotPaceAtTheDefaultTick) {
    // 6, 4 and 3 ticks of 30 ms per step: about 5.5 cells a second, 8 while
    // boosting, 11 when doubled.
    std::map<int, std::set<int>> gaps;
    Outcome golden = runSim({"--seed", "11", "--keys", MAZECHASE_TEST_DATA "/golden/seed11-paced.keys",
                             "--games", "1", "--trace", "-"});
    ASSERT_EQ(golden.status, 0) << golden.err;
    for (const auto& [delay, seen] : robotStepGaps(lines(golden.out), 30))
        gaps[delay].insert(seen.begin(), seen.end());

    std::string keys;
    std::uint32_t seed = 1;
    for (; seed < 400 && keys.empty(); ++seed) {
        Outcome first = runSim({"--seed", std::to_string(seed), "--ticks", "1", "--trace", "-"});
        ASSERT_EQ(first.status, 0) << first.err;
        keys = swordChaseKeys(lines(first.out)[0]);
    }
    ASSERT_FALSE(keys.empty()) << "no seed has a sword to walk to";
    std::string path = tempPath("mazesim_sword_chase.keys");
    writeFile(path, keys);
    Outcome chase =
        runSim({"--seed", std::to_string(seed - 1), "--keys", path, "--games", "1", "--trace", "-"});
    ASSERT_EQ(chase.status, 0) << chase.err;
    std::vector<std::string> records = lines(chase.out);
    bool swordTaken = false;
    for (const std::string& record : records)
        swordTaken = swordTaken || field(record, "player").find("\"sword\":1") != std::string::npos;
    EXPECT_TRUE(swordTaken) << "seed " << seed - 1 << ":\n" << keys;
    for (const auto& [delay, seen] : robotStepGaps(records, 30)) gaps[delay].insert(seen.begin(), seen.end());

    struct Case {
        int delay;
        double cellsPerSecond;
    } cases[] = {{6, 5.5}, {4, 8.3}, {3, 11.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << " ticks per step");
        ASSERT_EQ(gaps[c.delay].size(), 1u) << "steps of this delay, all one pace apart";
        int gap = *gaps[c.delay].begin();
        EXPECT_EQ(gap, c.delay * 30);
        EXPECT_NEAR(1000.0 / gap, c.cellsPerSecond, 0.1);
    }
    for (const auto& [delay, seen] : gaps) EXPECT_TRUE(delay == 6 || delay == 4 || delay == 3) << delay;
}

TEST(Mazesim, StopsAfterTheGamesAskedFor) {
    // Step off the entrance any way open and wait: the robot comes.
    std::string keys = tempPath("mazesim_wait.keys");
    writeFile(keys, "0 d\n0 s\n");
    Outcome run = runSim({"--seed", "7", "--keys", keys, "--games", "1", "--ticks", "20000", "--trace", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> records = lines(run.out);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(field(records.back(), "end"), "lost");
    int games = 0;
    for (const std::string& record : records) games += field(record, "type") == "game";
    EXPECT_EQ(games, 1);
    // The countdown was handed to drawing once the player had moved.
    bool counted = false;
    for (const std::string& record : records) counted = counted || field(record, "countdown") == "5";
    EXPECT_TRUE(counted);
}

TEST(Mazesim, WritesTraceFileAndPng) {
    std::string trace = tempPath("mazesim_trace.jsonl");
    std::string png = tempPath("mazesim_frame.png");
    Outcome run = runSim({"--seed", "3", "--ticks", "2", "--trace", trace, "--png", png});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::FILE* file = std::fopen(trace.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(lines(slurp(file)).size(), 3u);
    std::fclose(file);
    file = std::fopen(png.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string image = slurp(file);
    std::fclose(file);
    ASSERT_GT(image.size(), 24u);
    EXPECT_EQ(image.substr(1, 3), "PNG");
    // Width and height of the IHDR chunk, big-endian.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(image[at])) << 24) |
               (std::uint32_t(std::uint8_t(image[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(image[at + 2])) << 8) | std::uint32_t(std::uint8_t(image[at + 3]));
    };
    EXPECT_EQ(be32(16), 1180u);
    EXPECT_EQ(be32(20), 840u);
}

TEST(Mazesim, RefusesWithOneLineAndStatus2) {
    std::string bad = tempPath("mazesim_bad.keys");
    writeFile(bad, "# fine\n0 d\n10 dd\n");
    struct Case {
        std::vector<std::string> args;
        const char* mention;  // the message names this
    } cases[] = {
        {{}, "--seed"},
        {{"--ticks", "5"}, "--seed"},
        {{"--seed", "7"}, "--games"},
        {{"--seed", "5", "--games", "1"}, "never ends"},
        {{"--seed"}, "--seed"},
        {{"--seed", "-1", "--ticks", "5"}, "-1"},
        {{"--seed", "4294967296", "--ticks", "5"}, "4294967296"},
        {{"--seed", "7x", "--ticks", "5"}, "7x"},
        {{"--seed", "7", "--ticks", "0"}, "--ticks"},
        {{"--seed", "7", "--games", "two"}, "--games"},
        {{"--seed", "7", "--ticks", "5", "--tick-ms", "9"}, "--tick-ms"},
        {{"--seed", "7", "--ticks", "5", "--tick-ms", "101"}, "101"},
        {{"--seed", "7", "--ticks", "5", "--tick-ms", "0"}, "--tick-ms"},
        {{"--seed", "7", "--ticks", "5", "--tick-ms", "-30"}, "-30"},
        {{"--seed", "7", "--ticks", "5", "--tick-ms", "30ms"}, "30ms"},
        {{"--seed", "7", "--ticks", "5", "--tick-ms", ""}, "--tick-ms"},
        {{"--seed", "7", "--ticks", "5", "--tick-ms"}, "--tick-ms"},
        {{"--seed", "7", "--ticks", "5", "--frobnicate"}, "--frobnicate"},
        {{"--seed", "7", "--ticks", "5", "extra"}, "extra"},
        {{"--seed", "7", "--ticks", "5", "--keys"}, "--keys"},
        {{"--seed", "7", "--ticks", "5", "--keys", "/nonexistent/keys"}, "/nonexistent/keys"},
        {{"--seed", "7", "--ticks", "5", "--keys", bad}, ":3:"},
        {{"--seed", "7", "--ticks", "5", "--trace", "/nonexistent/dir/t.jsonl"}, "/nonexistent/dir/t.jsonl"},
        {{"--seed", "7", "--ticks", "5", "--png", "/nonexistent/dir/f.png"}, "/nonexistent/dir/f.png"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        Outcome run = runSim(c.args);
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        ASSERT_FALSE(run.err.empty()) << shown;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": " << run.err;
        EXPECT_EQ(run.err.rfind("mazesim: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.mention), std::string::npos) << shown << ": " << run.err;
    }

    Outcome help = runSim({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--seed N"), std::string::npos);
    EXPECT_NE(help.out.find("--tick-ms P"), std::string::npos);
    EXPECT_NE(help.out.find("how fast the robot moves"), std::string::npos);
    EXPECT_NE(help.out.find("default 30"), std::string::npos);
}

}  // namespace
