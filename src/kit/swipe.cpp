// swipe.cpp -- touch steering: a finger's distance, in shown cells, turned into movement keys
#include "kit/swipe.h"

namespace kit {

namespace {

float magnitude(float v) {
    return v < 0 ? -v : v;
}

}  // namespace

void swipeTouch(Swipe* swipe, std::int32_t finger, float x, float y, float cell, std::int32_t fingersDown) {
    // Void is tested here too, so a new touch cannot revive a voided swipe; only swipeLift does
    // that. Written as !(cell > 0), the test also catches NaN. A step of zero or less would let
    // swipeMove fill keys without the finger moving.
    if (fingersDown != 1 || swipe->state == kSwipeVoid || !(cell > 0)) {
        swipe->state = kSwipeVoid;
        return;
    }
    swipe->state = kSwipeTracking;
    swipe->finger = finger;
    swipe->anchorX = x;
    swipe->anchorY = y;
    swipe->cell = cell;
    swipe->key = 0;
}

std::int32_t swipeMove(Swipe* swipe, std::int32_t finger, float x, float y, char* keys,
                       std::int32_t capacity) {
    if (swipe->state != kSwipeTracking || finger != swipe->finger) return 0;
    std::int32_t n = 0;
    // One event may cover several cells. With cell 30, a move of 85 to the right gives 'd' at 20,
    // 50 and 80 and leaves the anchor at 80. Distance left over when keys is full stays for the
    // next move.
    while (n < capacity) {
        const float dx = x - swipe->anchorX;
        const float dy = y - swipe->anchorY;
        const bool across = magnitude(dx) >= magnitude(dy);
        const float along = across ? dx : dy;
        const char key = across ? (dx > 0 ? 'd' : 'a') : (dy > 0 ? 's' : 'w');
        const float step = swipe->cell * (key == swipe->key ? kSwipeNextStep : kSwipeFirstStep);
        if (magnitude(along) < step) break;
        if (across) {
            swipe->anchorX += dx > 0 ? step : -step;
            // Catching up across the path keeps small sideways drift from adding up to a turn.
            swipe->anchorY = y;
        } else {
            swipe->anchorY += dy > 0 ? step : -step;
            swipe->anchorX = x;
        }
        swipe->key = key;
        keys[n++] = key;
    }
    return n;
}

void swipeLift(Swipe* swipe, std::int32_t finger, std::int32_t fingersLeft) {
    if (swipe->state == kSwipeTracking && finger == swipe->finger) swipe->state = kSwipeIdle;
    if (swipe->state == kSwipeVoid && fingersLeft <= 0) swipe->state = kSwipeIdle;
}

}  // namespace kit
