// swipe_test.cpp -- touch steering: which finger paths give which movement keys
#include "kit/swipe.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "world/constants.h"

namespace {

// The swipe code keeps its own copy of the cell size; this stops the build if the two drift apart,
// since a finger moving one cell must mean one step in the maze.
static_assert(kit::kSwipeCellFramePixels == kCellSize, "a swipe is measured in the maze's cells");

// Two thirds of this cell, the travel needed for a first key, is about 6.2 CSS pixels.
constexpr float kCell = 9.25f;  // a cell on a phone held upright: 390 / 1180 * 28 CSS pixels

// The keys of one finger's path: touched at the first point, moved through
// the others in order, lifted.
std::string keysOf(kit::Swipe* swipe, const std::vector<std::pair<float, float>>& path, float cell = kCell) {
    // The path needs at least one point. Finger id 7 is arbitrary but must be the same in all
    // three calls. The keys in out are counted by n, not ended by a zero, so the append takes a
    // length.
    std::string keys;
    kit::swipeTouch(swipe, 7, path[0].first, path[0].second, cell, 1);
    for (std::size_t i = 1; i < path.size(); ++i) {
        char out[64];
        const std::int32_t n = kit::swipeMove(swipe, 7, path[i].first, path[i].second, out, 64);
        keys.append(out, static_cast<std::size_t>(n));
    }
    kit::swipeLift(swipe, 7, 0);
    return keys;
}

// A straight line from (x0, y0) to (x1, y1) in steps of about one CSS pixel.
std::vector<std::pair<float, float>> line(float x0, float y0, float x1, float y1) {
    // The step count is the sum of both distances, cut to a whole number, plus one: 6.475 pixels
    // across gives 7 steps and 8 points, both ends included. The plus one also keeps a line of no
    // length from dividing by zero.
    std::vector<std::pair<float, float>> path;
    const float dx = x1 - x0, dy = y1 - y0;
    const int steps = static_cast<int>((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy)) + 1;
    for (int i = 0; i <= steps; ++i) path.emplace_back(x0 + dx * i / steps, y0 + dy * i / steps);
    return path;
}

TEST(Swipe, OneFingerPathGivesTheKeysOfItsDirectionsCellByCell) {
    const float c = kCell;
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> path;
        std::string keys;
    };
    // The corner appears twice, as the end of a and the start of b; a move of no distance must
    // give no key.
    auto join = [](std::vector<std::pair<float, float>> a, const std::vector<std::pair<float, float>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The straight cases fit a key n falling due at n - 1/3 cells: 4.6 cells give four keys
    // because the fifth waits for 4.67, and 300 pixels, about 32.4 cells, give 32.
    const Case cases[] = {
        {"a tap", {{100, 100}}, ""},
        {"a finger held still", {{100, 100}, {100, 100}, {100.4f, 99.6f}, {100, 100}}, ""},
        {"just short of two thirds of a cell", line(100, 100, 100 + 0.65f * c, 100), ""},
        {"past two thirds to the right", line(100, 100, 100 + 0.7f * c, 100), "d"},
        {"left", line(100, 100, 100 - 0.7f * c, 100), "a"},
        {"up", line(100, 100, 100, 100 - 0.7f * c), "w"},
        {"down", line(100, 100, 100, 100 + 0.7f * c), "s"},
        {"five cells along a corridor: five keys", line(100, 100, 100 + 5.0f * c, 100), "ddddd"},
        {"a little short of five cells: four", line(100, 100, 100 + 4.6f * c, 100), "dddd"},
        {"a long swipe drifting a third of a cell across", line(100, 100, 100 + 6.0f * c, 100 + c / 3),
         "dddddd"},
        {"a diagonal that leans to the side", line(100, 100, 100 + 2.0f * c, 100 + 0.5f * c), "dd"},
        {"right, then a turn down",
         join(line(100, 100, 100 + 2.0f * c, 100), line(100 + 2.0f * c, 100, 100 + 2.0f * c, 100 + 2.0f * c)),
         "ddss"},
        {"there and back", join(line(100, 100, 100 + 2.0f * c, 100), line(100 + 2.0f * c, 100, 100, 100)),
         "ddaa"},
        {"one event three cells on", {{100, 100}, {100, 100 - 3.0f * c}}, "www"},
        {"a swipe from the screen's edge", line(0, 400, 300, 400), std::string(32, 'd')},
    };
    // A new Swipe for each case keeps leftover travel out of the next one; the lift inside keysOf
    // must bring the state back to idle.
    for (const Case& k : cases) {
        kit::Swipe swipe{};
        EXPECT_EQ(keysOf(&swipe, k.path), k.keys) << k.what;
        EXPECT_EQ(swipe.state, kit::kSwipeIdle) << k.what;
    }
}

// The last argument of swipeTouch counts the fingers down with the new one included; that of
// swipeLift counts those still down.
TEST(Swipe, MoreThanOneFingerSteersNothingUntilEveryFingerIsUp) {
    kit::Swipe swipe{};
    char out[8];
    kit::swipeTouch(&swipe, 1, 100, 100, kCell, 1);
    EXPECT_EQ(kit::swipeMove(&swipe, 1, 100 + 0.8f * kCell, 100, out, 8), 1);
    kit::swipeTouch(&swipe, 2, 300, 100, kCell, 2);  // a pinch begins
    // Three cells of travel would be worth several keys to a lone finger, so 0 shows that the
    // second touch silenced the first finger as well as itself.
    EXPECT_EQ(kit::swipeMove(&swipe, 1, 100 + 3 * kCell, 100, out, 8), 0);
    EXPECT_EQ(kit::swipeMove(&swipe, 2, 300 - 3 * kCell, 100, out, 8), 0);
    kit::swipeLift(&swipe, 1, 1);  // one finger stays: still nothing
    EXPECT_EQ(kit::swipeMove(&swipe, 2, 300 - 6 * kCell, 100, out, 8), 0);
    kit::swipeLift(&swipe, 2, 0);
    EXPECT_EQ(swipe.state, kit::kSwipeIdle);
    kit::swipeTouch(&swipe, 3, 100, 100, kCell, 1);  // a fresh finger steers again
    EXPECT_EQ(kit::swipeMove(&swipe, 3, 100, 100 + 0.8f * kCell, out, 8), 1);
    EXPECT_EQ(out[0], 's');
}

// The moves build on one another: each expected count depends on the keys already given since the
// touch.
TEST(Swipe, OnlyTheTrackedFingerAndRoomForTheKeysCount) {
    kit::Swipe swipe{};
    char out[8] = {};
    kit::swipeTouch(&swipe, 1, 0, 0, kCell, 1);
    EXPECT_EQ(kit::swipeMove(&swipe, 9, 5 * kCell, 0, out, 8), 0) << "another finger's move";
    // Five cells make five keys due, but out has room for two. The other three must be held, not
    // dropped, and come at the next call even though the finger has not moved.
    EXPECT_EQ(kit::swipeMove(&swipe, 1, 5 * kCell, 0, out, 2), 2) << "two keys of room";
    EXPECT_EQ(kit::swipeMove(&swipe, 1, 5 * kCell, 0, out, 8), 3) << "the rest at the next move";
    kit::swipeLift(&swipe, 9, 0);  // another finger's lift leaves the swipe on
    // One cell beyond the five already paid for gives exactly one key, which also shows that
    // finger 9's lift did not end the swipe.
    EXPECT_EQ(kit::swipeMove(&swipe, 1, 6 * kCell, 0, out, 8), 1);
    kit::swipeLift(&swipe, 1, 0);
    EXPECT_EQ(kit::swipeMove(&swipe, 1, 9 * kCell, 0, out, 8), 0) << "after the lift";
    // With a cell size of 0 there is nothing to measure travel against, so the touch is void and
    // its later moves give no keys.
    kit::swipeTouch(&swipe, 1, 0, 0, 0, 1);
    EXPECT_EQ(swipe.state, kit::kSwipeVoid) << "a frame not shown yet has no cell";
    EXPECT_EQ(kit::swipeMove(&swipe, 1, 9 * kCell, 0, out, 8), 0);
}

}  // namespace
