// surface.cpp -- the window surface, the working image, the changed parts and the hand-over of presented
// frames
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/backend.h"
#include "kit/host.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace kit {

namespace {

// Made once and never destroyed (see HACKING.md): the game thread may still
// draw while another thread ends the process.
std::unique_ptr<IMAGE>& g_surface = *new std::unique_ptr<IMAGE>();
std::atomic<std::uint32_t> g_surfaceVersion{0};
// The parts of the window surface written since the refresh last looked,
// none overlapping or touching another; guarded by the surface lock.
constexpr int kMaxChanged = 64;
RECT g_changed[kMaxChanged];
int g_changedCount = 0;
IMAGE* g_working = nullptr;  // nullptr: the window surface
PresentHook g_hook = nullptr;
void* g_hookCtx = nullptr;

// Adds a part to the changed ones, joined with every part it overlaps or
// touches; when the table is full, the part joins the one it grows least.
void addChanged(RECT part) {
    const IMAGE* surface = g_surface.get();
    if (surface == nullptr) return;
    part.left = std::max(part.left, 0);
    part.top = std::max(part.top, 0);
    part.right = std::min(part.right, surface->getwidth() - 1);
    part.bottom = std::min(part.bottom, surface->getheight() - 1);
    if (part.left > part.right || part.top > part.bottom) return;
    for (int i = 0; i < g_changedCount;) {
        const RECT& p = g_changed[i];
        if (p.left <= part.right + 1 && part.left <= p.right + 1 && p.top <= part.bottom + 1 &&
            part.top <= p.bottom + 1) {
            part = {std::min(p.left, part.left), std::min(p.top, part.top), std::max(p.right, part.right),
                    std::max(p.bottom, part.bottom)};
            g_changed[i] = g_changed[--g_changedCount];
            i = 0;  // the grown part may now reach parts already passed
            continue;
        }
        ++i;
    }
    if (g_changedCount < kMaxChanged) {
        g_changed[g_changedCount++] = part;
        return;
    }
    // Full: join the part that grows least, then settle what that joins.
    int best = 0;
    long long bestGrowth = -1;
    for (int i = 0; i < g_changedCount; ++i) {
        const RECT& p = g_changed[i];
        const long long joined =
            static_cast<long long>(std::max(p.right, part.right) - std::min(p.left, part.left) + 1) *
            (std::max(p.bottom, part.bottom) - std::min(p.top, part.top) + 1);
        const long long growth =
            joined - static_cast<long long>(p.right - p.left + 1) * (p.bottom - p.top + 1);
        if (bestGrowth < 0 || growth < bestGrowth) {
            bestGrowth = growth;
            best = i;
        }
    }
    const RECT p = g_changed[best];
    g_changed[best] = g_changed[--g_changedCount];
    addChanged({std::min(p.left, part.left), std::min(p.top, part.top), std::max(p.right, part.right),
                std::max(p.bottom, part.bottom)});
}

void markAllChanged() {
    const IMAGE* surface = g_surface.get();
    g_changedCount = 0;
    if (surface != nullptr) addChanged({0, 0, surface->getwidth() - 1, surface->getheight() - 1});
}

}  // namespace

namespace detail {

std::mutex& surfaceMutex() {
    static std::mutex m;
    return m;
}

IMAGE* target() {
    return g_working != nullptr ? g_working : g_surface.get();
}

SurfaceGuard::SurfaceGuard(const IMAGE* img) : locked_(img != nullptr && img == g_surface.get()) {
    if (locked_) surfaceMutex().lock();
}

SurfaceGuard::~SurfaceGuard() {
    if (!locked_) return;
    if (!exact_) markAllChanged();
    g_surfaceVersion.fetch_add(1, std::memory_order_relaxed);
    surfaceMutex().unlock();
}

void SurfaceGuard::exact() {
    exact_ = true;
}

void SurfaceGuard::markChanged(const RECT& part) {
    if (locked_) addChanged(part);
}

int takeChangedParts(RECT* parts, int capacity) {
    if (capacity <= 0) return 0;
    int n = 0;
    for (int i = 0; i < g_changedCount; ++i) {
        if (n < capacity) {
            parts[n++] = g_changed[i];
            continue;
        }
        RECT& last = parts[capacity - 1];
        const RECT& p = g_changed[i];
        last = {std::min(p.left, last.left), std::min(p.top, last.top), std::max(p.right, last.right),
                std::max(p.bottom, last.bottom)};
    }
    g_changedCount = 0;
    return n;
}

int takeChangedRows(std::uint8_t* changed, int rows) {
    const int have = g_surface != nullptr ? g_surface->getheight() : 0;
    for (int y = 0; y < rows; ++y) changed[y] = y < have ? 0 : 1;
    for (int i = 0; i < g_changedCount; ++i) {
        for (int y = g_changed[i].top; y <= g_changed[i].bottom && y < rows; ++y) changed[y] = 1;
    }
    g_changedCount = 0;
    int n = 0;
    for (int y = 0; y < rows; ++y) n += changed[y];
    return n;
}

std::uint32_t surfaceVersion() {
    return g_surfaceVersion.load(std::memory_order_relaxed);
}

void surfacePresented(const IMAGE* surface) {
    if (backend().present != nullptr) backend().present(surface);
    if (g_hook != nullptr) g_hook(g_hookCtx, surface);
}

void dropSurface() {
    std::lock_guard<std::mutex> lock(surfaceMutex());
    g_surface.reset();
    g_working = nullptr;
}

}  // namespace detail

void initgraph(int w, int h, int /*flags*/) {
    {
        std::lock_guard<std::mutex> lock(detail::surfaceMutex());
        g_surface = std::make_unique<IMAGE>(w, h);
        markAllChanged();
        g_surfaceVersion.fetch_add(1, std::memory_order_relaxed);
    }
    g_working = nullptr;
    if (detail::backend().openWindow != nullptr) detail::backend().openWindow(w, h);
}

void setWindowIcon(const std::uint32_t* pixels, int w, int h) {
    if (detail::backend().setIcon != nullptr && w > 0 && h > 0 && w <= 64 && h <= 64)
        detail::backend().setIcon(pixels, w, h);
}

void SetWorkingImage(IMAGE* image) {
    g_working = image;
}

IMAGE* GetWorkingImage() {
    return g_working;
}

IMAGE* windowSurface() {
    return g_surface.get();
}

void setPresentHook(PresentHook hook, void* ctx) {
    g_hook = hook;
    g_hookCtx = ctx;
}

}  // namespace kit
