// runtime.cpp -- the runtime calls (clock, Sleep, the one random sequence, time, keys) and the headless
// driver
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"

namespace kit {

namespace {

using SteadyClock = std::chrono::steady_clock;
const SteadyClock::time_point g_processStart = SteadyClock::now();

std::uint32_t g_randState = 1;
std::uint32_t g_randDraws = 0;

bool g_headless = false;
std::uint32_t g_virtualClock = 0;  // unsigned, so that it wraps like the 32-bit clock

struct ScriptedKey {
    std::int32_t t;
    int c;
};
std::vector<ScriptedKey> g_script;
std::size_t g_scriptNext = 0;

// Keys typed into the window, filled by the window thread.
constexpr int kQueueCapacity = 1024;
std::mutex g_queueMutex;
int g_queue[kQueueCapacity];
int g_queueHead = 0;
int g_queueSize = 0;

bool scriptedKeyWaiting() {
    return g_scriptNext < g_script.size() &&
           static_cast<std::int32_t>(g_virtualClock - static_cast<std::uint32_t>(g_script[g_scriptNext].t)) >=
               0;
}

}  // namespace

namespace detail {

void pushKey(int c) {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    if (g_queueSize == kQueueCapacity) return;
    g_queue[(g_queueHead + g_queueSize) % kQueueCapacity] = c & 0xFF;
    ++g_queueSize;
}

}  // namespace detail

std::int32_t clock() {
    if (g_headless) return static_cast<std::int32_t>(g_virtualClock);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - g_processStart);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms.count()));
}

void Sleep(std::int32_t ms) {
    if (ms <= 0) return;
    if (g_headless) {
        g_virtualClock += static_cast<std::uint32_t>(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void srand(std::uint32_t seed) {
    g_randState = seed;
}

int rand() {
    g_randState = g_randState * 214013u + 2531011u;
    ++g_randDraws;
    return static_cast<int>((g_randState >> 16) & 0x7FFFu);
}

std::uint32_t randDraws() {
    return g_randDraws;
}

std::int64_t time() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

int _kbhit() {
    if (g_headless) return scriptedKeyWaiting() ? 1 : 0;
    std::lock_guard<std::mutex> lock(g_queueMutex);
    return g_queueSize > 0 ? 1 : 0;
}

int _getch() {
    if (g_headless) {
        if (!scriptedKeyWaiting()) return 0;
        return g_script[g_scriptNext++].c & 0xFF;
    }
    std::lock_guard<std::mutex> lock(g_queueMutex);
    if (g_queueSize == 0) return 0;
    const int c = g_queue[g_queueHead];
    g_queueHead = (g_queueHead + 1) % kQueueCapacity;
    --g_queueSize;
    return c;
}

void startHeadless() {
    g_headless = true;
    g_virtualClock = 0;
    g_script.clear();
    g_scriptNext = 0;
    g_randDraws = 0;
    detail::dropSurface();
}

void headlessAddKey(std::int32_t t, int c) {
    g_script.push_back(ScriptedKey{t, c});
}

}  // namespace kit
