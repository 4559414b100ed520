// stream.h -- a small xorshift stream for the tests that draw many changes, the same in every run
#pragma once

#include <cstdint>

namespace teststream {

// Called by the window and presenter tests for their random changes; the
// same sequence from the same start in every run (never the game's kit::rand).
struct Stream {
    std::uint32_t s = 2463534242u;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // A number in 0 .. n - 1 (n > 0).
    std::int32_t below(std::int32_t n) {
        return static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(n));
    }
};

}  // namespace teststream
