// frame_changes_test.cpp -- composing only what changed gives every frame and random draw of the whole
// composition
//
// Each seed plays a run of headless games twice with the same keys: once with
// every frame composed whole from nothing, once composing only what changed.
// Every presented frame (its pixels and the back buffer's drawing state) and
// the random draw count at every present and every tick must be the same in
// both runs. The keys come from the test's own generator and mix three ways of
// playing a game: walking to the nearest item (swords, poison, black holes,
// double taps for boosts) and then to the exit, walking straight to the exit,
// and random typing with idles that lets the robot catch the player. The run
// counts what happened, so that a block that saw no teleport, sword, poison,
// boost, win or loss fails rather than passes untested.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/backend.h"
#include "kit/host.h"
#include "kit/kit.h"
#include "loop/game.h"
#include "render/frame.h"
#include "render/glyphs.h"
#include "render/panel.h"
#include "render/sprites.h"
#include "support/grid_search.h"
#include "support/render_fixture.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"

namespace {

constexpr char kStepKeys[4] = {'w', 'd', 's', 'a'};

// A 64-bit digest of the presented frames and of the back buffer's drawing
// state. Consecutive frames differ in few rows, so it keeps the last frame and
// one hash per row, and hashes again only the rows that changed.
struct FrameDigest {
    std::vector<std::uint32_t> last;
    std::vector<std::uint64_t> rowHash;
    std::uint64_t frameHash = 0;  // the sum of the row hashes

    static std::uint64_t hashRow(std::int32_t y, const std::uint32_t* p, std::int32_t n) {
        std::uint64_t h = 0xCBF29CE484222325ull ^ static_cast<std::uint64_t>(y);
        for (std::int32_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
        return h ^ (h >> 31);
    }

    std::uint64_t of(const kit::IMAGE* surface) {
        const std::int32_t w = surface->getwidth();
        const std::int32_t h = surface->getheight();
        const std::size_t n = static_cast<std::size_t>(w) * h;
        if (last.size() != n) {
            last.assign(n, 0);
            rowHash.assign(static_cast<std::size_t>(h), 0);
            frameHash = 0;
            for (std::int32_t y = 0; y < h; ++y) {
                rowHash[static_cast<std::size_t>(y)] =
                    hashRow(y, last.data() + static_cast<std::size_t>(y) * w, w);
                frameHash += rowHash[static_cast<std::size_t>(y)];
            }
        }
        for (std::int32_t y = 0; y < h; ++y) {
            const std::uint32_t* now = surface->pixels() + static_cast<std::size_t>(y) * w;
            std::uint32_t* before = last.data() + static_cast<std::size_t>(y) * w;
            if (std::memcmp(now, before, static_cast<std::size_t>(w) * sizeof *now) == 0) continue;
            std::memcpy(before, now, static_cast<std::size_t>(w) * sizeof *now);
            frameHash -= rowHash[static_cast<std::size_t>(y)];
            rowHash[static_cast<std::size_t>(y)] = hashRow(y, now, w);
            frameHash += rowHash[static_cast<std::size_t>(y)];
        }
        const kit::DrawState& s = pBackBuffer->state;
        const std::uint32_t state[] = {s.lineColor,
                                       s.textColor,
                                       s.fillColor,
                                       s.bkColor,
                                       static_cast<std::uint32_t>(s.bkMode),
                                       static_cast<std::uint32_t>(s.lineStyle),
                                       static_cast<std::uint32_t>(s.lineThickness),
                                       static_cast<std::uint32_t>(s.textHeight),
                                       static_cast<std::uint32_t>(s.fontFace)};
        std::uint64_t digest = frameHash;
        for (std::uint32_t v : state) digest = (digest ^ v) * 0x100000001B3ull;
        return digest;
    }
};

// What one run showed, in order: one entry per present and per tick.
struct Seen {
    enum Kind : std::uint8_t { kPresent, kTick };
    Kind kind;
    std::int32_t game;
    std::int32_t tick;
    std::uint64_t draws;
    std::uint64_t digest;
};

// What the games of a run went through, counted from the records at each tick.
struct Happened {
    int swords = 0, poisons = 0, teleports = 0, playerBoosts = 0, robotBoosts = 0, robotPoisons = 0;
    int wins = 0, losses = 0;
};

// The test's own typist: it never touches the game's random sequence.
struct Player3 {
    std::mt19937 gen;
    int style = 0;  // 0 seek items then the exit, 1 straight to the exit, 2 random
    std::int32_t idleUntil = 0;

    explicit Player3(std::uint32_t seed) : gen(seed) {}
    int pick(int n) { return static_cast<int>(gen() % static_cast<std::uint32_t>(n)); }

    // The first step of a shortest open route from the player to a cell that
    // wanted() accepts, or -1 when none is reachable.
    static auto atExit(const Maze* maze) {
        return [maze](int r, int c) { return r == maze->endRow && c == maze->endCol; };
    }

    template <typename Want>
    static int stepTowards(const Maze* maze, const Player* player, Want wanted, bool avoidHoles = false) {
        gridsearch::CellTest mayEnter;
        if (avoidHoles)
            mayEnter = [maze](std::int32_t r, std::int32_t c) { return !maze->cells[r][c].hasBlackHole; };
        const gridsearch::Reach reach = gridsearch::breadthFirst(maze, player->row, player->col, mayEnter);
        std::int32_t bestRow = -1, bestCol = -1, best = -1;
        for (std::int32_t r = 0; r < maze->rows; ++r) {
            for (std::int32_t c = 0; c < maze->cols; ++c) {
                const std::int32_t d = reach.distAt(r, c);
                if (d > 0 && (best < 0 || d < best) && wanted(r, c)) {
                    best = d;
                    bestRow = r;
                    bestCol = c;
                }
            }
        }
        if (best < 0) return -1;
        // Back along the walk to its first step.
        std::int32_t r = bestRow, c = bestCol;
        for (;;) {
            const std::int32_t d = reach.from[static_cast<std::size_t>(r * maze->cols + c)];
            if (reach.distAt(r, c) == 1) return d;
            r -= kDRow[d];
            c -= kDCol[d];
        }
    }

    // Called at the end of every tick: types at most one step for the next one.
    void act(const Maze* maze, const Player* player) {
        const std::int32_t now = kit::clock();
        // Steps are worked out from where the player stands, so only once
        // the keys typed before have been read.
        if (now < idleUntil || kit::_kbhit()) return;
        int d = -1;
        if (style == 2) {
            if (pick(40) == 0) {
                idleUntil = now + 500 + pick(4000);  // long enough for the robot to come
                return;
            }
            if (pick(3) != 0) return;
            d = pick(4);
        } else if (style == 0) {
            d = stepTowards(maze, player, [maze](int r, int c) {
                const Cell& cell = maze->cells[r][c];
                return cell.hasSword || cell.hasPoison || cell.hasBlackHole;
            });
            if (d < 0) d = stepTowards(maze, player, atExit(maze));
            if (d < 0 || pick(6) == 0) d = pick(4);
        } else {
            // The route round the black holes, which would throw the runner back.
            d = stepTowards(maze, player, atExit(maze), true);
            if (d < 0) d = stepTowards(maze, player, atExit(maze));
            if (d < 0) d = pick(4);
        }
        const char key = pick(8) == 0 ? static_cast<char>(kStepKeys[d] - 'a' + 'A') : kStepKeys[d];
        if (pick(30) == 0) kit::headlessAddKey(now, 'x');  // a stray key
        kit::headlessAddKey(now, key);
        if (pick(12) == 0) kit::headlessAddKey(now + 1, key);  // a double tap: the boost
    }
};

struct Run {
    std::vector<Seen>* seen;
    FrameDigest digest;
    Player3 typist;
    Happened happened;
    std::int32_t game = 0;
    std::int32_t tick = 0;
    std::int32_t gamesWanted = 0;
    std::int32_t gamesEnded = 0;
    Player previousPlayer{};
    Robot previousRobot{};
    std::int32_t items[3] = {0, 0, 0};

    Run(std::vector<Seen>* s, std::uint32_t seed, std::int32_t games)
        : seen(s), typist(seed), gamesWanted(games) {}
};

template <typename T>
int activeCount(const T* t, int n) {
    int a = 0;
    for (int i = 0; i < n; ++i) a += t[i].active;
    return a;
}

void onPresent(void* ctx, const kit::IMAGE* surface) {
    Run* run = static_cast<Run*>(ctx);
    run->seen->push_back({Seen::kPresent, run->game, run->tick, kit::randDraws(), run->digest.of(surface)});
}

int onGame(void* ctx, std::int32_t game, const Maze*, const Player* player, const Robot* robot) {
    Run* run = static_cast<Run*>(ctx);
    run->game = game;
    run->tick = 0;
    run->typist.style = (game - 1) % 3;
    run->previousPlayer = *player;
    run->previousRobot = *robot;
    run->items[0] = activeCount(blackHoles, blackHoleCount);
    run->items[1] = activeCount(swords, swordCount);
    run->items[2] = activeCount(poisons, poisonCount);
    return 1;
}

int onTick(void* ctx, const TickInfo* info, const Maze* maze, const Player* player, const Robot* robot) {
    Run* run = static_cast<Run*>(ctx);
    run->tick = info->tick;
    run->seen->push_back({Seen::kTick, info->game, info->tick, kit::randDraws(), 0});
    Happened& h = run->happened;
    const Player& was = run->previousPlayer;
    if (player->hasSword && !was.hasSword) ++h.swords;
    if (player->isPoisoned && !was.isPoisoned) ++h.poisons;
    if (player->isBoosting && !was.isBoosting) ++h.playerBoosts;
    if (robot->isBoosting && !run->previousRobot.isBoosting) ++h.robotBoosts;
    if (robot->isPoisoned && !run->previousRobot.isPoisoned) ++h.robotPoisons;
    const int holes = activeCount(blackHoles, blackHoleCount);
    if (holes < run->items[0]) ++h.teleports;
    run->items[0] = holes;
    if (info->end == kEndWon) ++h.wins;
    if (info->end == kEndLost) ++h.losses;
    run->previousPlayer = *player;
    run->previousRobot = *robot;
    if (info->tick > 60000) return 0;  // lost its way: the comparison reports it
    run->typist.act(maze, player);
    return 1;
}

int onEnded(void* ctx, std::int32_t) {
    Run* run = static_cast<Run*>(ctx);
    ++run->gamesEnded;
    return run->gamesEnded < run->gamesWanted ? 1 : 0;
}

// Plays the games of one seed; returns what happened.
Happened play(std::uint32_t seed, std::int32_t games, bool whole, std::vector<Seen>* seen) {
    setWholeFrames(whole ? 1 : 0);
    kit::startHeadless();
    Run run(seen, seed * 2654435761u + 7, games);
    kit::setPresentHook(onPresent, &run);
    GameHooks hooks{&run, onGame, onTick, onEnded};
    GameOptions options{1, seed, &hooks, kDefaultTickMs};
    runGames(&options);
    kit::setPresentHook(nullptr, nullptr);
    setWholeFrames(0);
    return run.happened;
}

std::string describe(const Seen& s) {
    return std::string(s.kind == Seen::kPresent ? "present" : "tick") + " of game " + std::to_string(s.game) +
           " tick " + std::to_string(s.tick) + " (draws " + std::to_string(s.draws) + ")";
}

// The first place where the two runs differ, or "" when they agree.
std::string firstDifference(const std::vector<Seen>& whole, const std::vector<Seen>& changed) {
    const std::size_t n = std::min(whole.size(), changed.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Seen& a = whole[i];
        const Seen& b = changed[i];
        if (a.kind != b.kind || a.game != b.game || a.tick != b.tick || a.draws != b.draws ||
            a.digest != b.digest) {
            return "entry " + std::to_string(i) + ": whole " + describe(a) + ", changed " + describe(b) +
                   (a.digest != b.digest ? ", frames differ" : "");
        }
    }
    if (whole.size() != changed.size()) {
        return "runs of " + std::to_string(whole.size()) + " and " + std::to_string(changed.size()) +
               " entries";
    }
    return "";
}

constexpr int kBlocks = 20;
constexpr int kSeedsPerBlock = 2;
constexpr int kGamesPerSeed = 6;

class ChangedFrames : public ::testing::TestWithParam<int> {};

TEST_P(ChangedFrames, EveryFrameAndDrawAsComposedWhole) {
    Happened total;
    std::uint64_t presents = 0;
    std::uint32_t frames = 0;
    std::uint32_t wholeFrames = 0;
    for (int s = 0; s < kSeedsPerBlock; ++s) {
        const std::uint32_t seed = 5000u + static_cast<std::uint32_t>(GetParam() * kSeedsPerBlock + s);
        std::vector<Seen> whole;
        std::vector<Seen> changed;
        play(seed, kGamesPerSeed, true, &whole);
        const CompositionCounts before = compositionCounts();
        const Happened h = play(seed, kGamesPerSeed, false, &changed);
        const CompositionCounts after = compositionCounts();
        ASSERT_EQ(firstDifference(whole, changed), "") << "seed " << seed;
        frames += after.frames - before.frames;
        wholeFrames += after.whole - before.whole;
        total.swords += h.swords;
        total.poisons += h.poisons;
        total.teleports += h.teleports;
        total.playerBoosts += h.playerBoosts;
        total.robotBoosts += h.robotBoosts;
        total.robotPoisons += h.robotPoisons;
        total.wins += h.wins;
        total.losses += h.losses;
        presents += static_cast<std::uint64_t>(std::count_if(
            changed.begin(), changed.end(), [](const Seen& e) { return e.kind == Seen::kPresent; }));
    }
    // What the block went through, so that a quiet block cannot pass untested.
    EXPECT_GT(total.swords, 0);
    EXPECT_GT(total.poisons, 0);
    EXPECT_GT(total.teleports, 0);
    EXPECT_GT(total.playerBoosts, 0);
    EXPECT_GT(total.wins, 0);
    EXPECT_GT(total.losses, 0);
    EXPECT_GT(presents, 0u);
    std::printf(
        "%u compositions, %u of them whole; swords %d poisons %d teleports %d boosts %d/%d robot poisoned %d "
        "wins %d losses %d\n",
        frames, wholeFrames, total.swords, total.poisons, total.teleports, total.playerBoosts,
        total.robotBoosts, total.robotPoisons, total.wins, total.losses);
    // Most frames are composed from what changed: the comparison tests that path.
    EXPECT_LT(wholeFrames * 2u, frames);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChangedFrames, ::testing::Range(0, kBlocks));

// ---- single changes on a hand-built scene -----------------------------------

// The fixture's scene with something of every kind about: glyphs beside the
// actors, the robot out, the countdown up and a few panel lines coloured.
class SceneChanges : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        placeSword(10, 11);     // right of the player: its guard reaches into the sprite's cell
        placeBlackHole(9, 10);  // above the player
        placePoison(12, 10);
        placeBlackHole(29, 34);  // on the exit
        placePoison(29, 34);
        placeSword(5, 34);  // in the last column, by the panel
        player.hasSword = 1;
        robot.active = 1;
        robot.row = 14;
        robot.col = 34;  // rings reach across the panel's frame
        robot.speedDoubled = 1;
        robot.isBoosting = 1;
    }

    // Composes the frame as it stands from the changed path and from nothing
    // with the same random sequence, and compares pixels, draws and the drawing
    // state left on the buffer. wantWhole 1: the changed path should give up,
    // 0: it should not, -1: either.
    static void expectSameAsWhole(const char* name, int wantWhole, std::int32_t show = 0,
                                  std::int32_t value = 0) {
        const CompositionCounts before = compositionCounts();
        kit::srand(4242);
        const std::uint64_t d0 = kit::randDraws();
        drawMazeToBuffer(&maze, &player, &robot, show, value);
        const std::uint64_t changedDraws = kit::randDraws() - d0;
        const Snapshot changed = Snapshot::of(pBackBuffer);
        const kit::DrawState changedState = pBackBuffer->state;
        if (wantWhole >= 0) {
            EXPECT_EQ(compositionCounts().whole - before.whole, wantWhole ? 1u : 0u) << name;
        }

        setWholeFrames(1);
        kit::srand(4242);
        const std::uint64_t d1 = kit::randDraws();
        drawMazeToBuffer(&maze, &player, &robot, show, value);
        setWholeFrames(0);
        const Snapshot whole = Snapshot::of(pBackBuffer);
        EXPECT_EQ(changedDraws, kit::randDraws() - d1) << name;
        const kit::DrawState& s = pBackBuffer->state;
        EXPECT_TRUE(changedState.lineColor == s.lineColor && changedState.textColor == s.textColor &&
                    changedState.fillColor == s.fillColor && changedState.bkMode == s.bkMode &&
                    changedState.lineStyle == s.lineStyle && changedState.lineThickness == s.lineThickness &&
                    changedState.textHeight == s.textHeight && changedState.fontFace == s.fontFace)
            << name << ": drawing state";
        std::int32_t differ = 0;
        FrameRect box = {kWindowWidth, kWindowHeight, -1, -1};
        for (std::int32_t y = 0; y < kWindowHeight; ++y) {
            for (std::int32_t x = 0; x < kWindowWidth; ++x) {
                if (changed.at(x, y) == whole.at(x, y)) continue;
                ++differ;
                box = rectJoin(box, {x, y, x, y});
            }
        }
        EXPECT_EQ(differ, 0) << name << ": pixels differ in " << box.l << "," << box.t << " - " << box.r
                             << "," << box.b;
    }
};

struct SceneChange {
    const char* name;
    void (*change)(Maze* maze, Player* player, Robot* robot);
    bool wantWhole;
    std::int32_t show;  // countdown of the changed frame
    std::int32_t value;
};

TEST_F(SceneChanges, EachKindOfChangeGivesTheWholeComposition) {
    const SceneChange cases[] = {
        {"nothing", [](Maze*, Player*, Robot*) {}, false, 0, 0},
        {"player one cell right, onto the sword's guard", [](Maze*, Player* p, Robot*) { p->col = 11; },
         false, 0, 0},
        {"player three cells down, past the poison", [](Maze*, Player* p, Robot*) { p->row = 13; }, false, 0,
         0},
        {"player onto the start marker", [](Maze*, Player* p, Robot*) { p->row = p->col = 0; }, false, 0, 0},
        {"player teleported across the maze", [](Maze*, Player* p, Robot*) { p->row = 28, p->col = 33; },
         false, 0, 0},
        {"player poisoned and boosting", [](Maze*, Player* p, Robot*) { p->isPoisoned = p->isBoosting = 1; },
         false, 0, 0},
        {"player's sword ring gone", [](Maze*, Player* p, Robot*) { p->hasSword = 0; }, false, 0, 0},
        {"player's image changed", [](Maze*, Player* p, Robot*) { p->image[3][3] = kYellow; }, false, 0, 0},
        {"robot one cell up in the last column", [](Maze*, Player*, Robot* r) { r->row = 13; }, false, 0, 0},
        {"robot onto the player", [](Maze*, Player* p, Robot* r) { r->row = p->row, r->col = p->col; }, false,
         0, 0},
        {"robot's rings off", [](Maze*, Player*, Robot* r) { r->speedDoubled = r->isBoosting = 0; }, false, 0,
         0},
        {"robot poisoned", [](Maze*, Player*, Robot* r) { r->isPoisoned = 1; }, false, 0, 0},
        {"robot put away, countdown 5", [](Maze*, Player*, Robot* r) { r->active = 0; }, false, 1, 5},
        {"robot's image changed", [](Maze*, Player*, Robot* r) { r->image[0][0] = kGreen; }, false, 0, 0},
        {"sword by the panel taken", [](Maze* m, Player*, Robot*) { removeSword(m, 5, 34); }, false, 0, 0},
        {"black hole on the exit taken, poison stays",
         [](Maze* m, Player*, Robot*) { m->cells[29][34].hasBlackHole = 0; }, false, 0, 0},
        {"poison dropped beside the robot", [](Maze* m, Player*, Robot*) { m->cells[14][33].hasPoison = 1; },
         false, 0, 0},
        {"a wall opened inside", [](Maze* m, Player*, Robot*) { removeWalls(m, 10, 10, 10, 11); }, false, 0,
         0},
        {"the last row and column opened",
         [](Maze* m, Player*, Robot*) {
             removeWalls(m, 29, 33, 29, 34);
             m->cells[29][34].walls[kRight] = 0;
             m->cells[29][20].walls[kDown] = 0;
         },
         false, 0, 0},
        {"a new maze",
         [](Maze* m, Player*, Robot*) {
             for (std::int32_t c = 0; c < 30; ++c) removeWalls(m, 3, c, 4, c);
         },
         true, 0, 0},
        {"exit moved", [](Maze* m, Player*, Robot*) { m->endCol = 30; }, true, 0, 0},
        {"distance line, item counts and robot status",
         [](Maze* m, Player*, Robot* r) {
             r->row = 11;
             removeSword(m, 10, 11);
         },
         false, 0, 0},
    };
    for (const SceneChange& c : cases) {
        SetUp();
        expectSameAsWhole(c.name, -1);  // the starting frame
        c.change(&maze, &player, &robot);
        expectSameAsWhole(c.name, c.wantWhole, c.show, c.value);
    }
}

TEST_F(SceneChanges, CountdownDigitsComeAndGo) {
    robot.active = 0;
    expectSameAsWhole("no digit", -1);
    // Each value after the one before, then hidden, then an unusual value.
    const std::int32_t values[][2] = {{1, 5}, {1, 4}, {1, 3}, {0, 3}, {1, 0}, {1, 9}, {1, 8},
                                      {1, 7}, {1, 6}, {1, 2}, {1, 1}, {0, 0}, {1, 1}};
    for (const auto& v : values) {
        expectSameAsWhole(("countdown " + std::to_string(v[0]) + " " + std::to_string(v[1])).c_str(), false,
                          v[0], v[1]);
    }
    expectSameAsWhole("countdown 12", true, 1, 12);
    robot.active = 1;
    expectSameAsWhole("robot out: the digit goes", false, 1, 4);
}

TEST_F(SceneChanges, DrawingOverTheFrameIsEitherMendedOrComposedWhole) {
    expectSameAsWhole("start", -1);
    // The slide's sprite, drawn through the frame module, is mended in place.
    drawSlideFrame(&maze, &player, &robot, 20, 20);
    expectSameAsWhole("after the slide's sprite", false);
    // Anything else drawn into the buffer makes the next frame whole.
    kit::SetWorkingImage(pBackBuffer);
    kit::putpixel(600, 600, kMagenta);
    kit::SetWorkingImage(nullptr);
    expectSameAsWhole("after a stray pixel", true);
    pBackBuffer->pixels()[5] = kMagenta;
    expectSameAsWhole("after a write through pixels()", true);
    // The slide's frames, one after another.
    drawSlideFrame(&maze, &player, &robot, player.row, player.col + 1);
    drawSlideFrame(&maze, &player, &robot, player.row, player.col + 1);
    expectSameAsWhole("after two slide frames", false);
}

// A frame composed whole takes everything it was drawn from as the last
// frame's: a row that comes back to what it held before must not pass for
// unchanged since then.
TEST_F(SceneChanges, ARowBackToWhatItHeldBeforeAWholeFrameIsComposedAgain) {
    expectSameAsWhole("start", -1);
    removeSword(&maze, 5, 34);
    expectSameAsWhole("sword by the panel taken", false);
    placeSword(5, 34);
    kit::SetWorkingImage(pBackBuffer);
    kit::putpixel(600, 600, kMagenta);
    kit::SetWorkingImage(nullptr);
    expectSameAsWhole("sword back, composed whole after a stray pixel", true);
    removeSword(&maze, 5, 34);
    expectSameAsWhole("sword taken again", false);
    maze.cells[3][3].walls[kUp] = 0;
    expectSameAsWhole("a wall opened", false);
    maze.cells[3][3].walls[kUp] = 1;
    setWholeFrames(1);
    drawMazeToBuffer(&maze, &player, &robot, 0, 0);
    setWholeFrames(0);
    maze.cells[3][3].walls[kUp] = 0;
    expectSameAsWhole("the wall opened again after a whole frame", false);
    // Two changed frames in a row: the second must know the glyph the first found.
    maze.cells[14][33].hasPoison = 1;
    drawMazeToBuffer(&maze, &player, &robot, 0, 0);
    expectSameAsWhole("the frame after a poison was dropped", false);
}

// The area of the parts the window is told changed since the last look.
std::int64_t changedArea() {
    kit::RECT parts[64];
    const int n = kit::detail::takeChangedParts(parts, 64);
    std::int64_t area = 0;
    for (int i = 0; i < n; ++i) {
        area += static_cast<std::int64_t>(parts[i].right - parts[i].left + 1) *
                (parts[i].bottom - parts[i].top + 1);
    }
    return area;
}

TEST_F(SceneChanges, APresentHandsTheWindowOnlyWhatChanged) {
    const std::int64_t window = static_cast<std::int64_t>(kWindowWidth) * kWindowHeight;
    drawMaze(&maze, &player, &robot, 0, 0);
    changedArea();
    // A step of the player: its two cells and the sparkles, a few per cent of the window.
    player.col = 12;
    drawMaze(&maze, &player, &robot, 0, 0);
    const std::int64_t step = changedArea();
    EXPECT_GT(step, 2 * 25 * 25);
    EXPECT_LT(step * 50, window);
    EXPECT_EQ(Snapshot::of(kit::windowSurface()).pixels, Snapshot::of(pBackBuffer).pixels);
    // Text written over the frame outside the composition: the whole buffer is compared and
    // copied, and the text reaches the window.
    kit::SetWorkingImage(pBackBuffer);
    kit::settextcolor(kYellow);
    kit::settextstyle(30, 0, "楷体");
    kit::outtextxy(300, 300, "你赢了!");
    kit::SetWorkingImage(nullptr);
    presentBuffer();
    EXPECT_GT(changedArea(), 0);
    EXPECT_EQ(Snapshot::of(kit::windowSurface()).pixels, Snapshot::of(pBackBuffer).pixels);
    // Nothing composed or drawn since: nothing for the window.
    presentBuffer();
    EXPECT_EQ(changedArea(), 0);
}

// ---- where drawings reach ---------------------------------------------------

constexpr std::uint32_t kSentinel = 0x123456;  // no colour of the game

// The box of pixels of image that are not the sentinel.
FrameRect drawnBox(const kit::IMAGE& image) {
    FrameRect box = {image.getwidth(), image.getheight(), -1, -1};
    for (std::int32_t y = 0; y < image.getheight(); ++y) {
        for (std::int32_t x = 0; x < image.getwidth(); ++x) {
            if (image.at(x, y) != kSentinel) box = rectJoin(box, {x, y, x, y});
        }
    }
    return box;
}

void fillSentinel(kit::IMAGE* image) {
    std::uint32_t* p = image->pixels();
    std::fill(p, p + static_cast<std::size_t>(image->getwidth()) * image->getheight(), kSentinel);
}

::testing::AssertionResult inside(const FrameRect& box, const FrameRect& reach) {
    if (rectHolds(reach, box)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "drawn " << box.l << "," << box.t << " - " << box.r << "," << box.b << " outside " << reach.l
           << "," << reach.t << " - " << reach.r << "," << reach.b;
}

TEST(Reach, GlyphsWithEverySparkleStayInTheirCellsSquare) {
    kit::startHeadless();
    kit::srand(99);
    void (*const glyphs[])(std::int32_t, std::int32_t, std::int32_t) = {drawBlackHole, drawSword, drawPoison};
    kit::IMAGE image(200, 200);
    for (auto glyph : glyphs) {
        FrameRect all = {1, 1, 0, 0};
        for (int i = 0; i < 400; ++i) {  // sparkles land anywhere they can
            fillSentinel(&image);
            kit::SetWorkingImage(&image);
            glyph(84, 56, kCellSize);
            kit::SetWorkingImage(nullptr);
            all = rectJoin(all, drawnBox(image));
        }
        EXPECT_TRUE(inside(all, glyphReach(84, 56, kCellSize)));
        EXPECT_FALSE(rectEmpty(all));
    }
}

TEST(Reach, SpritesWithEveryRingStayInTheirReach) {
    kit::startHeadless();
    Player player{};
    Robot robot{};
    initPlayerImage(&player);
    initRobotImage(&robot);
    kit::IMAGE image(200, 200);
    for (std::int32_t rings = 0; rings < 8; ++rings) {
        player.hasSword = robot.speedDoubled = rings & 1;
        player.isPoisoned = robot.isPoisoned = (rings >> 1) & 1;
        player.isBoosting = robot.isBoosting = (rings >> 2) & 1;
        fillSentinel(&image);
        kit::SetWorkingImage(&image);
        drawPlayerImage(&player, 60, 70);
        kit::SetWorkingImage(nullptr);
        // The reach is the drawing's box exactly: a wider one costs work each frame.
        const FrameRect p = drawnBox(image);
        const FrameRect pr = playerImageReach(&player, 60, 70);
        EXPECT_TRUE(inside(p, pr)) << "player rings " << rings;
        EXPECT_TRUE(inside(pr, p)) << "player rings " << rings;

        fillSentinel(&image);
        kit::SetWorkingImage(&image);
        drawRobotImage(&robot, 60, 70);
        kit::SetWorkingImage(nullptr);
        const FrameRect r = drawnBox(image);
        const FrameRect rr = robotImageReach(&robot, 60, 70);
        EXPECT_TRUE(inside(r, rr)) << "robot rings " << rings;
        EXPECT_TRUE(inside(rr, r)) << "robot rings " << rings;
    }
}

TEST(Reach, PanelLinesInEveryStateStayInTheirBands) {
    kit::startHeadless();
    kit::initgraph(kWindowWidth, kWindowHeight, 0);
    Maze maze{};
    maze.rows = kRows;
    maze.cols = kCols;
    maze.cellSize = kCellSize;
    initBlackHoles();
    initSwords();
    initPoisons();
    Player player{};
    Robot robot{};
    kit::IMAGE image(kWindowWidth, kWindowHeight);
    std::int32_t linesSeen = 0;
    // Every text a line can hold: boost and cooldown seconds, distances and colours, statuses, counts.
    for (std::int32_t state = 0; state < 64; ++state) {
        player.isBoosting = state % 3 == 0;
        player.boostCooldown = state % 3 == 1;
        player.boostStart = player.cooldownStart = kit::clock();
        player.boostDuration = 1000 * (state % 4);
        player.cooldownDuration = 1000 * (state % 11);
        player.isPoisoned = state % 5 == 0;
        player.hasSword = state % 7 == 0;
        robot.active = state % 2;
        robot.isPoisoned = state % 6 == 1;
        robot.isBoosting = state % 4 == 1;
        robot.speedDoubled = state % 8 == 3;
        robot.row = state % kRows;
        robot.col = state % kCols;
        blackHoleCount = state % 31;
        swordCount = state % 11;
        poisonCount = state % 16;
        for (std::int32_t i = 0; i < blackHoleCount; ++i) blackHoles[i].active = 1;
        for (std::int32_t i = 0; i < swordCount; ++i) swords[i].active = 1;
        for (std::int32_t i = 0; i < poisonCount; ++i) poisons[i].active = 1;
        PanelText text;
        panelText(&maze, &player, &robot, &text);
        for (const PanelLine& line : text.lines) {
            fillSentinel(&image);
            kit::SetWorkingImage(&image);
            beginPanelText();
            drawPanelLine(&line);
            kit::SetWorkingImage(nullptr);
            const FrameRect box = drawnBox(image);
            ASSERT_FALSE(rectEmpty(box)) << line.text;
            ASSERT_TRUE(inside(box, panelLineReach(&maze, &line, kWindowWidth))) << line.text;
            ++linesSeen;
        }
    }
    EXPECT_EQ(linesSeen, 64 * kPanelLines);
}

}  // namespace
