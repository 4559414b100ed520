// surface.cpp -- the window surface, the working image, the changed rows and the hand-over of presented
// frames
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/backend.h"
#include "kit/internal.h"
#include "kit/kit.h"

namespace kit {

namespace {

// Made once and never destroyed (see HACKING.md): the game thread may still
// draw while another thread ends the process.
std::unique_ptr<IMAGE>& g_surface = *new std::unique_ptr<IMAGE>();
std::atomic<std::uint32_t> g_surfaceVersion{0};
// Rows of the window surface written since the refresh last looked; guarded
// by the surface lock.
std::vector<std::uint8_t>& g_changedRows = *new std::vector<std::uint8_t>();
IMAGE* g_working = nullptr;  // nullptr: the window surface
PresentHook g_hook = nullptr;
void* g_hookCtx = nullptr;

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
    if (!rowsMarked_) std::fill(g_changedRows.begin(), g_changedRows.end(), 1);
    g_surfaceVersion.fetch_add(1, std::memory_order_relaxed);
    surfaceMutex().unlock();
}

void SurfaceGuard::rowsExact() {
    rowsMarked_ = true;
}

void SurfaceGuard::markRow(int y) {
    if (locked_) g_changedRows[static_cast<std::size_t>(y)] = 1;
}

int takeChangedRows(std::uint8_t* changed, int rows) {
    int n = 0;
    const int have = static_cast<int>(g_changedRows.size());
    for (int y = 0; y < rows; ++y) {
        changed[y] = y < have ? g_changedRows[static_cast<std::size_t>(y)] : 1;
        n += changed[y];
    }
    std::fill(g_changedRows.begin(), g_changedRows.end(), 0);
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
        g_changedRows.assign(static_cast<std::size_t>(std::max(h, 0)), 1);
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

IMAGE* windowSurface() {
    return g_surface.get();
}

void setPresentHook(PresentHook hook, void* ctx) {
    g_hook = hook;
    g_hookCtx = ctx;
}

}  // namespace kit
