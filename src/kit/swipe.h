// swipe.h -- touch steering: a finger's path on the screen turned into the game's movement keys
//
// Platform-free, so that its rules are tested on every build; the web backend
// feeds it the browser's touch events. Positions are in any one unit (the
// page's CSS pixels on the web), and `cell` is the size of one maze cell as
// the frame is shown, in that unit.
#pragma once

#include <cstdint>

namespace kit {

// One maze cell in frame pixels: the length a swipe is measured in.
constexpr std::int32_t kSwipeCellFramePixels = 28;

// A swipe's first key comes once the finger has gone this part of a cell
// from where it touched (or where it turned); every further key in the same
// direction one whole cell later, so a finger drawn n cells along a
// corridor gives n keys.
constexpr float kSwipeFirstStep = 2.0f / 3.0f;
constexpr float kSwipeNextStep = 1.0f;

// The state of the one finger that steers. Zero-initialised it is idle.
struct Swipe {
    std::int32_t state;   // kSwipeIdle, kSwipeTracking or kSwipeVoid
    std::int32_t finger;  // the touch's identifier while tracking
    float anchorX;        // where the finger's distance is measured from
    float anchorY;
    float cell;        // a cell's shown size, fixed when the finger touched
    std::int32_t key;  // the last key this swipe gave, 0 for none
};

constexpr std::int32_t kSwipeIdle = 0;
constexpr std::int32_t kSwipeTracking = 1;
constexpr std::int32_t kSwipeVoid = 2;  // more than one finger: nothing until all are lifted

// A finger touched at (x, y); fingersDown counts every finger now on the
// screen, this one included. One finger starts tracking; a second one voids
// the swipe until every finger is up (pinch and multi-touch steer nothing).
// A cell that is not positive voids it too. Called by the web backend.
void swipeTouch(Swipe* swipe, std::int32_t finger, float x, float y, float cell, std::int32_t fingersDown);

// The tracked finger moved to (x, y): writes the keys it gives ('w', 'a',
// 's', 'd', in order) to keys, at most capacity of them, and returns how
// many. The direction is the axis the finger went further along since the
// anchor; each key moves the anchor one step along that axis and up to the
// finger across it, so only a deliberate turn gives a key of another
// direction. Other fingers and a void or idle swipe give none. Called by the
// web backend for each move event.
std::int32_t swipeMove(Swipe* swipe, std::int32_t finger, float x, float y, char* keys,
                       std::int32_t capacity);

// A finger was lifted or its touch cancelled; fingersLeft counts the
// fingers still down. The swipe ends, without a key (a tap gives none), and
// a void swipe becomes idle once no finger is left. Called by the web backend.
void swipeLift(Swipe* swipe, std::int32_t finger, std::int32_t fingersLeft);

}  // namespace kit
