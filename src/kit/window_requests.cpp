// window_requests.cpp -- the hand-over of the window's opening and icon from the game thread to the main
// thread
#include "kit/window_requests.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace kit::detail {

namespace {

// Passes window requests from the game thread to the main thread through globals guarded by one
// mutex. A request stores its data, raises a pending flag and calls wake; serveWindowRequests
// clears the flag and calls the server. An open blocks its caller until served, while an icon does
// not, and a newer icon replaces one still waiting.
constexpr int kMaxIcon = 64;

// Never destroyed: a close ends the process while the game thread may wait here.
std::mutex& g_mutex = *new std::mutex();
std::condition_variable& g_opened = *new std::condition_variable();
bool g_openPending = false;
bool g_openDone = false;
int g_openW = 0;
int g_openH = 0;
bool g_iconPending = false;
int g_iconW = 0;
int g_iconH = 0;
std::uint32_t g_icon[kMaxIcon * kMaxIcon];

}  // namespace

void requestWindowOpen(int w, int h, void (*wake)()) {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_openW = w;
    g_openH = h;
    g_openPending = true;
    // Cleared before wake, or the result of an earlier open would end the wait at once.
    g_openDone = false;
    // Released so that the main thread can take the mutex as soon as it is woken.
    lock.unlock();
    wake();
    lock.lock();
    // The flag also covers an open served before this wait begins, whose notification would be
    // missed.
    g_opened.wait(lock, [] { return g_openDone; });
}

void requestWindowIcon(const std::uint32_t* pixels, int w, int h, void (*wake)()) {
    if (w <= 0 || h <= 0 || w > kMaxIcon || h > kMaxIcon) return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        std::memcpy(g_icon, pixels, sizeof(std::uint32_t) * static_cast<std::size_t>(w) * h);
        g_iconW = w;
        g_iconH = h;
        g_iconPending = true;
    }
    wake();
}

void serveWindowRequests(const WindowServer& server) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_openPending) {
        g_openPending = false;
        // The server's functions run with g_mutex held, so they must not call the request
        // functions.
        if (!server.isOpen(server.ctx)) server.open(server.ctx, g_openW, g_openH);
        g_openDone = true;
        g_opened.notify_all();
    }
    // Checked after the open, so one call can serve both; without a window the icon stays pending.
    if (g_iconPending && server.isOpen(server.ctx)) {
        g_iconPending = false;
        static std::uint32_t argb[kMaxIcon * kMaxIcon];
        for (int i = 0; i < g_iconW * g_iconH; ++i) {
            const std::uint32_t c = g_icon[i];
            // Only 0xFFFFFFFF turns transparent; 0x00112233, for example, becomes opaque
            // 0xFF332211.
            argb[i] = c == 0xFFFFFFFFu
                          ? 0u
                          : 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        }
        server.showIcon(server.ctx, argb, g_iconW, g_iconH);
    }
}

}  // namespace kit::detail
