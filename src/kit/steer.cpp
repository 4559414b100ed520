// steer.cpp -- the steering keys' codes, one code per press, and the gamepads' pushes with their repeat
#include "kit/steer.h"

#include <cstdint>

namespace kit::steer {

namespace {

// a - b on the wrapping millisecond clock.
std::int32_t since(std::int32_t a, std::int32_t b) {
    // The subtraction is done unsigned, where overflow wraps, so the sign of the result still
    // orders two readings across the clock's wrap as long as they lie less than 2^31 ms apart:
    // since(-2147483648, 2147483647) is 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// a + ms on the wrapping millisecond clock.
std::int32_t after(std::int32_t a, std::int32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(ms));
}

int lower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// How far the stick is pushed towards direction d (negative: the other way).
std::int32_t stickToward(const PadReading* r, int d) {
    switch (d) {
        case 'w':
            return -r->y;
        case 'd':
            return r->x;
        case 's':
            return r->y;
        case 'a':
            return -r->x;
        default:
            return 0;
    }
}

std::int32_t magnitude(std::int32_t v) {
    return v < 0 ? -v : v;  // -32768 becomes 32768: no overflow in 32 bits
}

bool button(const PadReading* r, int d) {
    switch (d) {
        case 'w':
            return r->up != 0;
        case 'd':
            return r->right != 0;
        case 's':
            return r->down != 0;
        case 'a':
            return r->left != 0;
        default:
            return false;
    }
}

constexpr int kOrder[4] = {'w', 'd', 's', 'a'};

// The direction a reading holds, given the one held before (was, from the
// stick when wasStick): 0 at centre. *byStick tells which part holds it.
int direction(const PadReading* r, int was, int wasStick, std::int32_t* byStick) {
    *byStick = 0;
    // A button that held the direction before keeps it while it stays down: with 'd' held,
    // pressing up as well changes nothing, and letting right go then gives 'w'.
    if (was != 0 && wasStick == 0 && button(r, was)) return was;
    for (int d : kOrder)
        if (button(r, d)) return d;
    *byStick = 1;
    // The held direction is tested against the lower limit and before the axes are compared. A
    // stick held right at x = 9000 stays 'd', while the same reading from centre gives 0.
    if (was != 0 && wasStick != 0 && stickToward(r, was) >= kStickLetGo) return was;
    const std::int32_t mx = magnitude(r->x);
    const std::int32_t my = magnitude(r->y);
    if (mx < kStickPush && my < kStickPush) {
        *byStick = 0;
        return 0;
    }
    // At least one axis has reached kStickPush here, so the longer one is not zero and its sign
    // gives the direction. An exact diagonal goes to up or down.
    if (my >= mx) return r->y < 0 ? 'w' : 's';
    return r->x > 0 ? 'd' : 'a';
}

}  // namespace

int pressCode(int place, int typed) {
    return lower(typed) == place ? typed : place;
}

void keyDown(KeyPairing* pairing, int place, int typesText, Sink push) {
    // A press still waiting is given its code first, so codes reach push in the order the keys
    // went down.
    eventsDone(pairing, push);
    if (place == 0) return;
    if (typesText != 0) {
        pairing->pending = place;
    } else {
        push(place);
    }
}

void textTyped(KeyPairing* pairing, const char* utf8, Sink push) {
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    if (pairing->pending != 0) {
        const int place = pairing->pending;
        pairing->pending = 0;
        // A first byte of 0x80 or more is passed as 0, which matches no place, so the press gives
        // its place's letter. The rest of the text is dropped: one press, one code.
        push(pressCode(place, text[0] < 0x80 ? text[0] : 0));
        return;
    }
    for (const unsigned char* p = text; *p != 0; ++p) push(*p);
}

void eventsDone(KeyPairing* pairing, Sink push) {
    if (pairing->pending == 0) return;
    const int place = pairing->pending;
    pairing->pending = 0;
    push(place);
}

void mergeReading(PadReading* all, const PadReading* one) {
    all->up |= one->up;
    all->right |= one->right;
    all->down |= one->down;
    all->left |= one->left;
    // A stick's push is measured by its longer axis, and both axes are copied together so the
    // result is one stick's real position: (5000, 12000) beats (11000, 11000). On a tie the
    // earlier pad stays.
    const std::int32_t mine = magnitude(all->x) > magnitude(all->y) ? magnitude(all->x) : magnitude(all->y);
    const std::int32_t its = magnitude(one->x) > magnitude(one->y) ? magnitude(one->x) : magnitude(one->y);
    if (its > mine) {
        all->x = one->x;
        all->y = one->y;
    }
}

int padUpdate(PadState* state, const PadReading* reading, std::int32_t now) {
    std::int32_t byStick = 0;
    // At most one of held and spent is set, as padUpdate and padAway clear one when they set the
    // other. Either serves as the earlier direction, so a spent push gets the same let-go limit as
    // a held one.
    const int was = state->held != 0 ? state->held : state->spent;
    const int d = direction(reading, was, state->byStick, &byStick);
    if (state->spent != 0) {
        // Still the push that was held while away. held stays 0, so padWaitMs reports no repeat to
        // wait for.
        if (d == state->spent) {
            state->byStick = byStick;
            return 0;
        }
        state->spent = 0;
    }
    state->byStick = byStick;
    if (d == 0) {
        state->held = 0;
        return 0;
    }
    if (d != state->held) {
        state->held = d;
        state->nextAt = after(now, kFirstRepeatMs);
        return d;
    }
    if (since(now, state->nextAt) < 0) return 0;
    // The next repeat is counted from the due time, not from now, so small delays do not add up:
    // due at 1000 and called at 1010, the next is due at 1060. Called at 1100, that is already
    // past, so the line below restarts from now, at 1160, and the missed repeats are dropped.
    state->nextAt = after(state->nextAt, kRepeatMs);
    if (since(now, state->nextAt) >= 0) state->nextAt = after(now, kRepeatMs);
    return d;
}

std::int32_t padWaitMs(const PadState* state, std::int32_t now) {
    if (state->held == 0) return -1;
    const std::int32_t wait = since(state->nextAt, now);
    // An overdue repeat gives 0, since a negative wait could be taken for the -1 that means
    // nothing is held.
    return wait > 0 ? wait : 0;
}

void padAway(PadState* state, const PadReading* reading) {
    std::int32_t byStick = 0;
    const int was = state->held != 0 ? state->held : state->spent;
    // Read afresh at each call, so a push let go while away leaves spent at 0, and one turned
    // while away is spent in its new direction.
    state->spent = direction(reading, was, state->byStick, &byStick);
    state->byStick = byStick;
    state->held = 0;
}

}  // namespace kit::steer
