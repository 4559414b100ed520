// runtime.cpp -- clock, Sleep, the one random sequence, time, keys; the system backend and the key queue
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "kit/backend.h"
#include "kit/host.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/sound.h"

namespace kit {

namespace {

using SteadyClock = std::chrono::steady_clock;
const SteadyClock::time_point g_processStart = SteadyClock::now();

std::uint32_t g_randState = 1;
std::uint64_t g_randDraws = 0;  // 64 bits: a long idle run draws past 2^32

// Keys typed into the window, filled by the window thread.
constexpr int kQueueCapacity = 1024;
std::mutex g_queueMutex;
int g_queue[kQueueCapacity];
int g_queueHead = 0;
int g_queueSize = 0;

// What the kit runs on until a backend is selected: real time, the key
// queue, no window.
const Backend kSystemBackend = {
    "system",
    nullptr,
    nullptr,
    nullptr,
    detail::systemClock,
    detail::systemSleep,
    detail::queuedKbhit,
    detail::queuedGetch,
};

const Backend* g_backend = &kSystemBackend;

}  // namespace

void selectBackend(const Backend* b) {
    g_backend = b != nullptr ? b : &kSystemBackend;
}

namespace detail {

const Backend& backend() {
    return *g_backend;
}

std::int32_t systemClock() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - g_processStart);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms.count()));
}

void systemSleep(std::int32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void pushKey(int c) {
    muteKeyTyped(c);
    std::lock_guard<std::mutex> lock(g_queueMutex);
    if (g_queueSize == kQueueCapacity) return;
    g_queue[(g_queueHead + g_queueSize) % kQueueCapacity] = c & 0xFF;
    ++g_queueSize;
}

int queuedKbhit() {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    return g_queueSize > 0 ? 1 : 0;
}

int queuedGetch() {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    if (g_queueSize == 0) return 0;
    const int c = g_queue[g_queueHead];
    g_queueHead = (g_queueHead + 1) % kQueueCapacity;
    --g_queueSize;
    return c;
}

void resetRandDraws() {
    g_randDraws = 0;
}

}  // namespace detail

std::int32_t clock() {
    return g_backend->clock();
}

void Sleep(std::int32_t ms) {
    if (ms <= 0) return;
    g_backend->sleep(ms);
}

void srand(std::uint32_t seed) {
    g_randState = seed;
}

int rand() {
    g_randState = g_randState * 214013u + 2531011u;
    ++g_randDraws;
    return static_cast<int>((g_randState >> 16) & 0x7FFFu);
}

std::uint64_t randDraws() {
    return g_randDraws;
}

std::int64_t time() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

int _kbhit() {
    return g_backend->kbhit();
}

int _getch() {
    return g_backend->getch();
}

}  // namespace kit
