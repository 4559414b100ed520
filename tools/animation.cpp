// animation.cpp -- mazesim's --apng: the presented frames sampled on the game clock into an animated PNG
#include "animation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/host.h"
#include "kit/record.h"

namespace {

void keep(FrameTap* tap, const kit::IMAGE* image, std::int64_t t) {
    if (!tap->kept) kit::startAnimation(&tap->animation, image->getwidth(), image->getheight());
    kit::addAnimationFrame(&tap->animation, image, t);
    tap->kept = true;
    tap->keptMs = t;
}

void hold(FrameTap* tap, const kit::IMAGE* surface, std::int64_t t) {
    if (tap->latest == nullptr) tap->latest = new kit::IMAGE(surface->getwidth(), surface->getheight());
    std::memcpy(tap->latest->pixels(), surface->pixels(),
                static_cast<std::size_t>(surface->getwidth()) * surface->getheight() * sizeof(std::uint32_t));
    tap->latestMs = t;
    tap->dirty = true;
}

// When the held frame is shown: at the end of the slot of the last one kept.
std::int64_t heldAt(const FrameTap* tap) {
    const std::int64_t at = tap->kept ? std::max(tap->latestMs, tap->keptMs + kFrameSlotMs) : tap->fromMs;
    return std::max(at, tap->fromMs);
}

void keepHeld(FrameTap* tap) {
    if (!tap->dirty) return;
    keep(tap, tap->latest, heldAt(tap));
    tap->dirty = false;
}

void onPresent(void* ctx, const kit::IMAGE* surface) {
    FrameTap* tap = static_cast<FrameTap*>(ctx);
    // The game clock as 64 bits: mazesim's starts at 0 and counts up.
    const std::int64_t t = static_cast<std::uint32_t>(kit::observedClock());
    if (tap->toMs >= 0 && t > tap->toMs) return;
    if (t < tap->fromMs) {
        hold(tap, surface, t);
        return;
    }
    // A held frame had the screen from its slot (or from fromMs, for the
    // one shown when the animation begins) until now; one whose slot begins
    // only now never showed.
    if (tap->dirty && (!tap->kept || t >= tap->keptMs + kFrameSlotMs)) {
        if (heldAt(tap) < t) keepHeld(tap);
        tap->dirty = false;
    }
    if (!tap->kept || t >= tap->keptMs + kFrameSlotMs) {
        keep(tap, surface, t);
        tap->dirty = false;
    } else {
        hold(tap, surface, t);
    }
}

}  // namespace

void startFrameTap(FrameTap* tap, std::int64_t fromMs, std::int64_t toMs) {
    tap->fromMs = fromMs;
    tap->toMs = toMs;
    kit::setPresentHook(onPresent, tap);
}

int finishFrameTap(FrameTap* tap, std::int64_t endMs, const char* path) {
    kit::setPresentHook(nullptr, nullptr);
    if (tap->toMs >= 0 && endMs > tap->toMs) endMs = tap->toMs;
    if (endMs <= tap->fromMs) {
        errno = EINVAL;  // the run ended before the animation was to begin
        return 0;
    }
    // The picture the run ended on gets its slot (past the run's end); in a
    // cut, a picture due only at the cut's end is left out.
    if (tap->dirty && (tap->toMs < 0 || heldAt(tap) < endMs)) {
        const std::int64_t at = heldAt(tap);
        keepHeld(tap);
        if (tap->toMs < 0) endMs = std::max(endMs, at + kFrameSlotMs);
    }
    return kit::writeAnimation(&tap->animation, endMs, path);
}

void dropFrameTap(FrameTap* tap) {
    kit::setPresentHook(nullptr, nullptr);
    delete tap->latest;
    tap->latest = nullptr;
}
