// steer.h -- what every windowed backend shares about steering: the keys that steer by where they sit, one
// code per press, and a gamepad's pushes with their repeat
//
// The game reads the four direction letters 'w' (up), 'd' (right), 's' (down)
// and 'a' (left) from the key queue. Beside the letters typed, a backend
// turns these into those codes:
//   - the arrow keys, of the main block and of the keypad with NumLock off;
//   - the four keys that sit where W, A, S and D sit on a US keyboard,
//     whatever the layout (Z Q S D on AZERTY, , A O E on Dvorak), known by
//     the platform's physical key code;
//   - a gamepad's D-pad and left stick.
// A backend finds the place of a key and reads the pads; what a place or a
// reading means, and when a held push repeats, is decided here, the same on
// every platform. Nothing here knows a platform or takes a lock: each
// backend calls it from the one thread that handles its input.
#pragma once

#include <cstdint>

namespace kit::steer {

// ---- keys ----------------------------------------------------------------------
//
// A key's place is the direction letter it stands for ('w', 'd', 's' or
// 'a'), 0 for a key that does not steer.

// The one code a press of a steering key gives the game, from its place and
// the character it types in the layout in force (typed, 0 for none): a
// press that types its place's letter keeps it as typed ('W' with Shift
// held), any other gives its place's letter ('z' on AZERTY's W key gives
// 'w'). Called by the backends that learn both at once (Win32's WM_CHAR, the
// page's keydown).
int pressCode(int place, int typed);

// Where the codes go: detail::pushKey in a backend, a recorder in tests.
using Sink = void (*)(int code);

// For a backend that gets a key's press and the text it types as two events
// (SDL: a key down, then a text input), so that one press is never two keys:
// the text of a press at a steering place is replaced by that place's code.
// Zero-initialised: nothing waiting.
struct KeyPairing {
    std::int32_t pending;  // the place of a press whose text may still come, else 0
};

// A key went down. place as above; typesText 1 when its text may follow (the
// letter keys' places), 0 when it types none (the arrows), whose code goes to
// push at once. A press whose text did not come before the next key or the
// end of the events is given its code then. Also called, with place 0, for a
// key that does not steer, so that a waiting press keeps its order.
void keyDown(KeyPairing* pairing, int place, int typesText, Sink push);

// Text was typed (UTF-8, zero-terminated). When a press at a steering place
// is waiting, the text is its own and gives one code (pressCode with its
// first character, 0 when that is not ASCII); otherwise each byte goes to
// push as typed.
void textTyped(KeyPairing* pairing, const char* utf8, Sink push);

// Called when the backend has handled every event that was waiting: a
// press whose text did not come (a key typed with Ctrl) is given its code.
void eventsDone(KeyPairing* pairing, Sink push);

// ---- gamepads ------------------------------------------------------------------

// One look at the pads: the D-pad's four buttons (0 or 1) and the left
// stick's two axes, -32768 .. 32767 each, right and down positive.
struct PadReading {
    std::int32_t up;
    std::int32_t right;
    std::int32_t down;
    std::int32_t left;
    std::int32_t x;
    std::int32_t y;
};

// A stick push counts once it reaches a third of the travel, and ends when
// it falls back under a quarter (so that a stick held at the edge does not
// chatter).
constexpr std::int32_t kStickPush = 10923;
constexpr std::int32_t kStickLetGo = 8192;
// A held push repeats after kFirstRepeatMs, then every kRepeatMs.
constexpr std::int32_t kFirstRepeatMs = 250;
constexpr std::int32_t kRepeatMs = 60;

// Several pads read as one, for a backend that has more than one: the
// buttons of all, the stick pushed furthest. *all starts zeroed.
void mergeReading(PadReading* all, const PadReading* one);

// Where the pads stand, for padUpdate. Zero-initialised: centre, nothing held.
struct PadState {
    std::int32_t held;     // the direction letter held now, 0 at centre
    std::int32_t byStick;  // 1 when the stick, not the D-pad, holds it (or spent)
    std::int32_t nextAt;   // the clock reading when the held push repeats next
    std::int32_t spent;    // held while away: types nothing until let go
};

// Called by a backend with a fresh reading of its pads: after every pad
// event, and at every turn of its loop (so that a held push repeats on
// time), with now the clock's wrapping millisecond count. Returns the code to
// push now ('w', 'd', 's' or 'a') or 0. A push to a new direction (from
// centre, or turning from another) gives its code at once; held, it gives
// it again kFirstRepeatMs later and then every kRepeatMs, never two at once
// however late the call (the repeat keeps its step when called on time); the
// centre stops it. The D-pad wins over the stick; of two buttons, or a stick
// pushed slantwise, the one held before stays, else the first of up, right,
// down, left (the stick: the axis pushed further).
int padUpdate(PadState* state, const PadReading* reading, std::int32_t now);

// Milliseconds until padUpdate has a repeat to give (0 when it is due), or
// -1 when nothing is held: how long a backend's loop may wait for input.
std::int32_t padWaitMs(const PadState* state, std::int32_t now);

// The window or the page does not have the focus: called when it goes, and
// by a backend that polls its pads at every turn while it is away, with a
// fresh reading. A held push stops repeating, and whatever is held now types
// nothing until it is let go (or turned to another direction), so nothing is
// typed for a player who is away, nor when they come back with a push held.
void padAway(PadState* state, const PadReading* reading);

}  // namespace kit::steer
