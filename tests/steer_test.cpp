// steer_test.cpp -- the steering keys' codes, one code per press, and a gamepad's pushes and repeats at exact
// times
#include "kit/steer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using kit::steer::PadReading;
using kit::steer::PadState;

std::string g_pushed;
void record(int code) {
    g_pushed.push_back(static_cast<char>(code));
}

TEST(SteerKeys, APressGivesItsPlacesLetterKeepingTheCaseOfThatLetterOnly) {
    struct Case {
        int place, typed, want;
        const char* what;
    };
    const Case cases[] = {
        {'w', 'w', 'w', "US W"},
        {'w', 'W', 'W', "US Shift+W"},
        {'w', 'z', 'w', "AZERTY Z at the W place"},
        {'w', 'Z', 'w', "AZERTY Shift+Z"},
        {'a', 'q', 'a', "AZERTY Q at the A place"},
        {'s', 'o', 's', "Dvorak O at the S place"},
        {'w', ',', 'w', "Dvorak comma at the W place"},
        {'d', 's', 'd', "Colemak S at the D place: the place wins"},
        {'d', 'E', 'd', "Dvorak Shift+E at the D place"},
        {'w', 0, 'w', "a press that types nothing"},
        {'s', 0x13, 's', "Ctrl+S's control character"},
    };
    for (const Case& c : cases) EXPECT_EQ(kit::steer::pressCode(c.place, c.typed), c.want) << c.what;
}

// One backend event for the pairing: a key down (place, typesText), a text,
// or the end of a batch of events.
struct Event {
    char kind;  // 'k' key down, 't' text, 'e' end of events
    int place;
    int typesText;
    const char* text;
};
Event down(int place, int typesText) {
    return {'k', place, typesText, nullptr};
}
Event text(const char* t) {
    return {'t', 0, 0, t};
}
constexpr Event kEnd = {'e', 0, 0, nullptr};

TEST(SteerKeys, EveryPressIsOneCodeInTheOrderTyped) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::string want;
    };
    const Case cases[] = {
        {"US W: the press and its text are one w", {down('w', 1), text("w"), kEnd}, "w"},
        {"Shift+W keeps its case", {down('w', 1), text("W"), kEnd}, "W"},
        {"AZERTY Z at the W place", {down('w', 1), text("z"), kEnd}, "w"},
        {"a place whose text is not ASCII (Russian)", {down('a', 1), text("\xd1\x84"), kEnd}, "a"},
        {"an arrow goes at once, with no text", {down('d', 0)}, "d"},
        {"a letter typed elsewhere goes as typed", {down(0, 1), text("a"), kEnd}, "a"},
        {"AZERTY A (at the US Q place) steers as the letter",
         {down(0, 1), text("a"), down('a', 1), text("q")},
         "aa"},
        {"text of several characters", {text("ok"), kEnd}, "ok"},
        {"a press with no text (Ctrl+W) counts at the end of the events", {down('w', 1), kEnd}, "w"},
        {"... or at the next key", {down('w', 1), down('s', 1), text("s"), kEnd}, "ws"},
        {"... before a key that does not steer", {down('d', 1), down(0, 0), text("x")}, "dx"},
        {"... and before an arrow", {down('d', 1), down('w', 0), kEnd}, "dw"},
        {"held keys repeat as their presses",
         {down('s', 1), text("s"), down('s', 1), text("s"), down('s', 0)},
         "sss"},
        {"the end of the events with nothing waiting", {kEnd, kEnd}, ""},
    };
    for (const Case& c : cases) {
        g_pushed.clear();
        kit::steer::KeyPairing pairing{};
        for (const Event& e : c.events) {
            if (e.kind == 'k') kit::steer::keyDown(&pairing, e.place, e.typesText, record);
            if (e.kind == 't') kit::steer::textTyped(&pairing, e.text, record);
            if (e.kind == 'e') kit::steer::eventsDone(&pairing, record);
        }
        EXPECT_EQ(g_pushed, c.want) << c.what;
    }
}

// ---- gamepads ------------------------------------------------------------------

constexpr PadReading kCentre = {0, 0, 0, 0, 0, 0};
constexpr PadReading kDpadUp = {1, 0, 0, 0, 0, 0};
constexpr PadReading kDpadRight = {0, 1, 0, 0, 0, 0};
PadReading stick(std::int32_t x, std::int32_t y) {
    return {0, 0, 0, 0, x, y};
}

// The codes given over [from, to) by a backend's loop that reads the pads
// on a poll-ms grid, or sooner when padWaitMs asks for it, with the reading
// at each time from readingAt; each code as "c@t".
template <typename F>
std::vector<std::string> run(PadState* s, std::int32_t from, std::int32_t to, std::int32_t poll,
                             F readingAt) {
    std::vector<std::string> got;
    for (std::int32_t t = from; t < to;) {
        const PadReading r = readingAt(t);
        const int c = kit::steer::padUpdate(s, &r, t);
        if (c != 0) got.push_back(std::string(1, static_cast<char>(c)) + "@" + std::to_string(t));
        const std::int32_t wait = kit::steer::padWaitMs(s, t);
        t += wait >= 0 && wait < poll ? (wait > 0 ? wait : 1) : poll;
    }
    return got;
}

TEST(SteerPad, APushIsOneCodeAndAHeldOneRepeatsAfter250MsEvery60) {
    PadState s{};
    // A tap shorter than the first delay: one code.
    auto tap = run(&s, 1000, 2000, 17, [](std::int32_t t) { return t < 1200 ? kDpadUp : kCentre; });
    EXPECT_EQ(tap, (std::vector<std::string>{"w@1000"}));
    // Held from 3000 to 3400, read every 17 ms and whenever a repeat is due.
    s = PadState{};
    auto held = run(&s, 3000, 4000, 17, [](std::int32_t t) { return t < 3400 ? kDpadRight : kCentre; });
    EXPECT_EQ(held, (std::vector<std::string>{"d@3000", "d@3250", "d@3310", "d@3370"}));
    EXPECT_EQ(kit::steer::padWaitMs(&s, 4000), -1) << "the centre stops the repeat";
}

TEST(SteerPad, TheRepeatKeepsItsStepAndNeverBurstsWhenReadLate) {
    PadState s{};
    struct Step {
        std::int32_t t;
        int want;
        std::int32_t waitAfter;
    };
    const Step steps[] = {
        {1000, 'd', 250}, {1249, 0, 1},    {1250, 'd', 60}, {1300, 0, 10}, {1311, 'd', 59},  // a little late
        {1369, 0, 1},     {1370, 'd', 60},                   // on its step again
        {1600, 'd', 60},  {1601, 0, 59},   {1660, 'd', 60},  // 170 ms late: one code, then 60 ms from then
    };
    for (const Step& st : steps) {
        EXPECT_EQ(kit::steer::padUpdate(&s, &kDpadRight, st.t), st.want) << "at " << st.t;
        EXPECT_EQ(kit::steer::padWaitMs(&s, st.t), st.waitAfter) << "at " << st.t;
    }
}

TEST(SteerPad, TheStickCountsPastAThirdOfItsTravelAndLetsGoUnderAQuarter) {
    struct Case {
        std::int32_t x, y;
        int want;
    };
    const Case fromCentre[] =
        {
            {10922, 0, 0},        {10923, 0, 'd'},      {-10923, 0, 'a'},
            {0, -10923, 'w'},     {0, 10923, 's'},      {-32768, 0, 'a'},
            {0, -32768, 'w'},     {32767, 32767, 's'},  // slantwise: the axis pushed further
            {20000, -25000, 'w'}, {25000, -20000, 'd'}, {-8000, 8000, 0},
        };
    for (const Case& c : fromCentre) {
        PadState s{};
        const PadReading r = stick(c.x, c.y);
        EXPECT_EQ(kit::steer::padUpdate(&s, &r, 100), c.want) << c.x << ", " << c.y;
    }
    // Held: under the push threshold but over the let-go one it still holds
    // and repeats; under a quarter it is let go; back to a third it counts anew.
    PadState s{};
    const std::int32_t xs[] = {20000, 9000, 9000, 8191, 9000, 10923};
    const std::int32_t ts[] = {0, 100, 250, 260, 270, 280};
    const int want[] = {'d', 0, 'd', 0, 0, 'd'};
    for (int i = 0; i < 6; ++i) {
        const PadReading r = stick(xs[i], 0);
        EXPECT_EQ(kit::steer::padUpdate(&s, &r, ts[i]), want[i]) << "x " << xs[i] << " at " << ts[i];
    }
    // Turned slantwise from up to right: up holds until it falls under a quarter.
    s = PadState{};
    const PadReading turn[] = {stick(0, -30000), stick(25000, -20000), stick(30000, -9000),
                               stick(30000, -8000)};
    const int turnWant[] = {'w', 0, 0, 'd'};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kit::steer::padUpdate(&s, &turn[i], 10 * i), turnWant[i]) << i;
}

TEST(SteerPad, TheDpadWinsAndTheDirectionHeldBeforeStays) {
    PadState s{};
    const PadReading both = {1, 1, 0, 0, 0, 0};
    const PadReading upAndStickRight = {1, 0, 0, 0, 30000, 0};
    const PadReading dpadDown = {0, 0, 1, 0, 0, 0};
    const PadReading stickRight = stick(30000, 0);
    struct Step {
        const PadReading* r;
        std::int32_t t;
        int want;
    };
    const Step steps[] = {
        {&kDpadUp, 0, 'w'},
        {&both, 10, 0},  // right added: up stays, and keeps its repeat
        {&both, 250, 'w'},
        {&kDpadRight, 260, 'd'},  // up let go: right at once, its own delay
        {&kDpadRight, 500, 0},
        {&kDpadRight, 510, 'd'},
        {&upAndStickRight, 520, 'w'},
        {&upAndStickRight, 530, 0},
        {&stickRight, 540, 'd'},  // the D-pad let go, the stick holds
        {&dpadDown, 550, 's'},
        {&kCentre, 560, 0},
        {&both, 570, 'w'},  // from centre: the first in order
    };
    for (const Step& st : steps) EXPECT_EQ(kit::steer::padUpdate(&s, st.r, st.t), st.want) << "at " << st.t;
}

TEST(SteerPad, NothingIsTypedWhileAwayNorOnComingBackWithAPushHeld) {
    PadState s{};
    EXPECT_EQ(kit::steer::padUpdate(&s, &kDpadRight, 1000), 'd');
    kit::steer::padAway(&s, &kDpadRight);  // the focus goes mid-hold
    EXPECT_EQ(kit::steer::padWaitMs(&s, 1100), -1);
    auto away = run(&s, 1100, 3000, 17, [](std::int32_t) { return kDpadRight; });
    EXPECT_TRUE(away.empty()) << "the held push repeated after the focus went: " << away.size();
    EXPECT_EQ(kit::steer::padUpdate(&s, &kCentre, 3000), 0);
    EXPECT_EQ(kit::steer::padUpdate(&s, &kDpadRight, 3010), 'd') << "let go and pushed again";

    // Pushed while away (a backend that polls calls padAway at each turn),
    // still held on coming back: nothing until let go.
    s = PadState{};
    kit::steer::padAway(&s, &kCentre);
    kit::steer::padAway(&s, &kDpadUp);
    EXPECT_EQ(kit::steer::padUpdate(&s, &kDpadUp, 5000), 0);
    EXPECT_EQ(kit::steer::padUpdate(&s, &kDpadUp, 5300), 0);
    EXPECT_EQ(kit::steer::padUpdate(&s, &kDpadRight, 5310), 'd') << "turned to another direction: a new push";

    // A stick held at the edge of its dead zone while away stays spent.
    s = PadState{};
    const PadReading full = stick(0, 30000);
    const PadReading edge = stick(0, 9000);
    EXPECT_EQ(kit::steer::padUpdate(&s, &full, 0), 's');
    kit::steer::padAway(&s, &full);
    EXPECT_EQ(kit::steer::padUpdate(&s, &edge, 100), 0);
    EXPECT_EQ(kit::steer::padUpdate(&s, &full, 200), 0);
}

TEST(SteerPad, TheRepeatRunsAcrossTheClocksWrap) {
    PadState s{};
    const std::int32_t start = INT32_MAX - 100;
    EXPECT_EQ(kit::steer::padUpdate(&s, &kDpadUp, start), 'w');
    EXPECT_EQ(kit::steer::padWaitMs(&s, start), 250);
    const std::int32_t due = static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + 250u);
    EXPECT_EQ(kit::steer::padUpdate(&s, &kDpadUp, due - 1), 0);
    EXPECT_EQ(kit::steer::padUpdate(&s, &kDpadUp, due), 'w');
    EXPECT_EQ(kit::steer::padWaitMs(&s, due), 60);
}

TEST(SteerPad, SeveralPadsReadAsOne) {
    PadReading all{};
    const PadReading a = {1, 0, 0, 0, 2000, -30000};
    const PadReading b = {0, 0, 0, 1, 31000, 0};
    const PadReading c = {0, 0, 0, 0, -100, 100};
    kit::steer::mergeReading(&all, &a);
    kit::steer::mergeReading(&all, &b);
    kit::steer::mergeReading(&all, &c);
    EXPECT_EQ(all.up, 1);
    EXPECT_EQ(all.left, 1);
    EXPECT_EQ(all.right, 0);
    EXPECT_EQ(all.down, 0);
    EXPECT_EQ(all.x, 31000) << "the stick pushed furthest";
    EXPECT_EQ(all.y, 0);
}

}  // namespace
