// headless.cpp -- the headless backend: a virtual clock, scripted keys and no window, for tests and mazesim
#include <cstdint>
#include <deque>

#include "kit/backend.h"
#include "kit/host.h"
#include "kit/internal.h"
#include "kit/sound.h"

namespace kit {

namespace {

std::uint32_t g_virtualClock = 0;  // unsigned, so that it wraps like the 32-bit clock

struct ScriptedKey {
    std::int32_t t;
    int c;
};
// The keys not yet taken, in script order: each is held once, and freed as it
// is taken. A deque grows block by block, so a long script never needs a
// second copy of itself while it grows. Never destroyed (see HACKING.md).
std::deque<ScriptedKey>& g_script = *new std::deque<ScriptedKey>();

// Asked for the script's next keys when none is left (mazesim's reader).
HeadlessKeyFeed g_feed = nullptr;
void* g_feedCtx = nullptr;

std::int32_t virtualClock() {
    return static_cast<std::int32_t>(g_virtualClock);
}

// Sleeping is the virtual clock moving on.
void advanceClock(std::int32_t ms) {
    g_virtualClock += static_cast<std::uint32_t>(ms);
}

bool scriptedKeyWaiting() {
    if (g_script.empty() && g_feed != nullptr) g_feed(g_feedCtx);
    return !g_script.empty() &&
           static_cast<std::int32_t>(g_virtualClock - static_cast<std::uint32_t>(g_script.front().t)) >= 0;
}

int scriptedKbhit() {
    return scriptedKeyWaiting() ? 1 : 0;
}

int scriptedGetch() {
    if (!scriptedKeyWaiting()) return 0;
    const int c = g_script.front().c & 0xFF;
    g_script.pop_front();
    return c;
}

// No window: the surface lives in memory only, and tests and mazesim read
// frames through the present hook.
const Backend kHeadless = {
    "headless", nullptr, nullptr, nullptr, virtualClock, advanceClock, scriptedKbhit, scriptedGetch,
};

}  // namespace

void startHeadless() {
    selectBackend(&kHeadless);
    g_virtualClock = 0;
    g_script.clear();
    g_script.shrink_to_fit();
    g_feed = nullptr;
    g_feedCtx = nullptr;
    detail::resetRandDraws();
    detail::dropSurface();
    detail::resetSound();
}

void headlessAddKey(std::int32_t t, int c) {
    g_script.push_back(ScriptedKey{t, c});
    detail::scriptedKeyForSound(t, c);
}

void setHeadlessKeyFeed(HeadlessKeyFeed feed, void* ctx) {
    g_feed = feed;
    g_feedCtx = ctx;
}

}  // namespace kit
