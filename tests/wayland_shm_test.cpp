// wayland_shm_test.cpp -- the Wayland presenter's bookkeeping: part lists that cover every change, and
// buffers that, drawn only where they lack, always hold the whole picture and damage every pixel that differs
// from the last
#include "kit/wayland_shm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/stream.h"

namespace {

using kit::FitRect;
using kit::PartList;
using kit::ShmLedger;

using teststream::Stream;

bool covered(const PartList& list, std::int32_t x, std::int32_t y) {
    if (list.all != 0) return true;
    for (std::int32_t i = 0; i < list.count; ++i) {
        const FitRect& p = list.parts[i];
        if (x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h) return true;
    }
    return false;
}

TEST(PartListTest, AddsClipsAndSkips) {
    struct Case {
        const char* what;
        FitRect part;
        std::int32_t count;  // parts in the list after adding it to {10, 10, 20, 20}
        FitRect last;
    };
    const Case cases[] = {
        {"apart", {50, 50, 5, 5}, 2, {50, 50, 5, 5}},
        {"clipped at the right and bottom", {90, 70, 30, 30}, 2, {90, 70, 10, 10}},
        {"clipped at the left and top", {-5, -5, 8, 9}, 2, {0, 0, 3, 4}},
        {"inside the first", {12, 12, 5, 5}, 1, {10, 10, 20, 20}},
        {"the first again", {10, 10, 20, 20}, 1, {10, 10, 20, 20}},
        {"off the picture", {100, 0, 5, 5}, 1, {10, 10, 20, 20}},
        {"empty", {40, 40, 0, 7}, 1, {10, 10, 20, 20}},
    };
    for (const Case& c : cases) {
        PartList list;
        kit::addPart(&list, FitRect{10, 10, 20, 20}, 100, 80);
        kit::addPart(&list, c.part, 100, 80);
        EXPECT_EQ(list.all, 0) << c.what;
        ASSERT_EQ(list.count, c.count) << c.what;
        const FitRect& p = list.parts[list.count - 1];
        EXPECT_TRUE(p.x == c.last.x && p.y == c.last.y && p.w == c.last.w && p.h == c.last.h)
            << c.what << ": " << p.x << "," << p.y << " " << p.w << "x" << p.h;
    }
}

TEST(PartListTest, FullListStillCoversEveryPartAdded) {
    // Far more parts than the list holds: each one beyond joins another,
    // and every pixel of every part stays covered, without the list ever
    // giving up to "all".
    constexpr std::int32_t kW = 120;
    constexpr std::int32_t kH = 90;
    Stream rnd;
    PartList list;
    std::vector<FitRect> added;
    for (int n = 0; n < 400; ++n) {
        const FitRect p{rnd.below(kW), rnd.below(kH), 1 + rnd.below(9), 1 + rnd.below(9)};
        kit::addPart(&list, p, kW, kH);
        added.push_back(p);
        ASSERT_LE(list.count, PartList::kParts);
    }
    EXPECT_EQ(list.all, 0);
    EXPECT_EQ(list.count, PartList::kParts);
    for (const FitRect& p : added) {
        for (std::int32_t y = p.y; y < p.y + p.h && y < kH; ++y)
            for (std::int32_t x = p.x; x < p.x + p.w && x < kW; ++x)
                ASSERT_TRUE(covered(list, x, y)) << x << "," << y;
    }
    for (std::int32_t i = 0; i < list.count; ++i) {
        const FitRect& q = list.parts[i];
        EXPECT_TRUE(q.x >= 0 && q.y >= 0 && q.x + q.w <= kW && q.y + q.h <= kH);
    }
}

// The presenter's loop with pictures: the picture changes in random parts,
// the compositor releases buffers at random moments, and whenever the
// ledger picks a buffer it is drawn only where it lacks. Then it must equal
// the picture, and every pixel where it differs from what the compositor
// showed before must lie in the damage committed with it.
TEST(ShmLedgerTest, BuffersDrawnWhereTheyLackHoldThePicture) {
    constexpr std::int32_t kW = 64;
    constexpr std::int32_t kH = 48;
    const auto size = static_cast<std::size_t>(kW * kH);
    Stream rnd;
    ShmLedger ledger;
    kit::ledgerReset(&ledger, kW, kH);
    std::vector<std::uint32_t> picture(size, 1);
    std::vector<std::uint32_t> buffers[ShmLedger::kBuffers];
    for (auto& b : buffers) b.assign(size, 0xDEAD);  // new memory: anything
    std::vector<std::uint32_t> shown(size, 0xBEEF);
    std::uint32_t colour = 2;
    int commits = 0;
    for (int step = 0; step < 3000; ++step) {
        const int what = rnd.below(10);
        if (what < 5) {
            const FitRect p{rnd.below(kW + 8) - 4, rnd.below(kH + 8) - 4, 1 + rnd.below(12),
                            1 + rnd.below(12)};
            for (std::int32_t y = std::max(p.y, 0); y < std::min(p.y + p.h, kH); ++y)
                for (std::int32_t x = std::max(p.x, 0); x < std::min(p.x + p.w, kW); ++x)
                    picture[static_cast<std::size_t>(y * kW + x)] = colour;
            ++colour;
            kit::ledgerChanged(&ledger, p);
        } else if (what == 5 && rnd.below(20) == 0) {
            for (std::uint32_t& px : picture) px = colour;
            ++colour;
            kit::ledgerChangedAll(&ledger);
        } else if (what < 8) {
            ledger.busy[rnd.below(ShmLedger::kBuffers)] = 0;  // a release
        } else {
            const int i = kit::ledgerPick(&ledger);
            if (i < 0) continue;
            ASSERT_EQ(ledger.busy[i], 0);
            std::vector<std::uint32_t>& b = buffers[i];
            for (std::int32_t y = 0; y < kH; ++y)
                for (std::int32_t x = 0; x < kW; ++x)
                    if (covered(ledger.lacks[i], x, y))
                        b[static_cast<std::size_t>(y * kW + x)] =
                            picture[static_cast<std::size_t>(y * kW + x)];
            ASSERT_EQ(b, picture) << "buffer " << i << " at step " << step;
            for (std::int32_t y = 0; y < kH; ++y) {
                for (std::int32_t x = 0; x < kW; ++x) {
                    const auto at = static_cast<std::size_t>(y * kW + x);
                    if (b[at] != shown[at]) {
                        ASSERT_TRUE(covered(ledger.damage, x, y)) << x << "," << y << " at step " << step;
                    }
                }
            }
            kit::ledgerCommitted(&ledger, i);
            EXPECT_EQ(ledger.busy[i], 1);
            EXPECT_EQ(kit::ledgerPick(&ledger), -1) << "no damage left to commit";
            shown = b;
            ++commits;
        }
    }
    EXPECT_GT(commits, 200);
}

}  // namespace
