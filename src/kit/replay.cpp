// replay.cpp -- the replay backend: a record's clock values and keys handed back to the game, read for read
#include <cstdint>

#include "kit/backend.h"
#include "kit/internal.h"
#include "kit/record.h"

namespace kit {

namespace {

// Gives the game the reads stored in a Record in place of live ones. Clock, poll and key calls go
// through take, which compares the kind asked for with the next entry and either hands it out or
// ends the replay through end; window calls and sleeps pass to the inner backend. g_replay holds
// the state, and startReplay must fill it before any call arrives, as the functions use inner and
// record without a test. Once ended, a replay stays ended until startReplay runs again.
struct Replayer {
    const Backend* inner = nullptr;
    const Record* record = nullptr;
    std::size_t next = 0;
    ReplayState state{};
    bool started = false;
    bool realPace = false;
    ReplayEnd onEnd = nullptr;
    void* ctx = nullptr;
    // The observer's clock: the last value read, moved on by the sleeps since.
    std::uint32_t observed = 0;
    // Real pace: the inner clock at the first clock read, and that read's value.
    bool paced = false;
    std::int32_t innerStart = 0;
    std::int32_t recordStart = 0;
};
Replayer& g_replay = *new Replayer();

void end(std::int32_t how, std::int64_t line, const char* reason) {
    Replayer& r = g_replay;
    // The first outcome stands, so onEnd is called at most once per replay. It comes last, when
    // the state it is given is complete.
    if (r.state.ended != 0) return;
    r.state.ended = how;
    r.state.line = line;
    r.state.reason = reason;
    if (r.onEnd != nullptr) r.onEnd(r.ctx, &r.state);
}

// The next entry when the game's read is of the kind recorded; nullptr once
// the replay has ended (now or before).
const RecordEntry* take(std::int32_t kind) {
    Replayer& r = g_replay;
    if (r.state.ended != 0) return nullptr;
    if (r.next >= r.record->entries.size()) {
        end(1, r.record->lines + 1, nullptr);
        return nullptr;
    }
    const RecordEntry* entry = &r.record->entries[r.next];
    if (entry->kind != kind) {
        // One static phrase per pair, so that the state's reason outlives the call.
        static const char* const kWhat[3][3] = {
            {"", "the game read the clock where the record has a key poll",
             "the game read the clock where the record has a key read"},
            {"the game polled the keys where the record has a clock read", "",
             "the game polled the keys where the record has a key read"},
            {"the game read a key where the record has a clock read",
             "the game read a key where the record has a key poll", ""},
        };
        // A clock entry where the game polls takes kWhat[1][0]. next stays put, so used counts
        // only the reads that matched.
        end(2, entry->line, kWhat[kind][entry->kind]);
        return nullptr;
    }
    ++r.next;
    r.state.used = r.next;
    return entry;
}

void replayOpen(int w, int h) {
    if (g_replay.inner->openWindow != nullptr) g_replay.inner->openWindow(w, h);
}

void replayPresent(const IMAGE* surface) {
    if (g_replay.inner->present != nullptr) g_replay.inner->present(surface);
}

void replayIcon(const std::uint32_t* pixels, int w, int h) {
    if (g_replay.inner->setIcon != nullptr) g_replay.inner->setIcon(pixels, w, h);
}

std::int32_t replayClock() {
    Replayer& r = g_replay;
    const RecordEntry* entry = take(kReadClock);
    // After the end, time still moves with each sleep, so a game that waits by sleeping and
    // reading the clock does not wait forever.
    if (entry == nullptr) return static_cast<std::int32_t>(r.observed);
    if (r.realPace) {
        if (!r.paced) {
            r.paced = true;
            r.innerStart = r.inner->clock();
            r.recordStart = entry->value;
        } else {
            const std::uint32_t due =
                static_cast<std::uint32_t>(entry->value) - static_cast<std::uint32_t>(r.recordStart);
            const std::uint32_t gone =
                static_cast<std::uint32_t>(r.inner->clock()) - static_cast<std::uint32_t>(r.innerStart);
            // Entry 1050 after a start of 1000 makes due 50; with 20 gone on the inner clock the
            // wait is 30, with 70 gone it is -20 and the replay catches up without waiting.
            const std::int32_t wait = static_cast<std::int32_t>(due - gone);
            if (wait > 0) r.inner->sleep(wait);
        }
    }
    r.observed = static_cast<std::uint32_t>(entry->value);
    return entry->value;
}

void replaySleep(std::int32_t ms) {
    g_replay.observed += static_cast<std::uint32_t>(ms);
    g_replay.inner->sleep(ms);
}

int replayKbhit() {
    const RecordEntry* entry = take(kReadPoll);
    return entry != nullptr ? entry->value : 0;
}

int replayGetch() {
    const RecordEntry* entry = take(kReadKey);
    return entry != nullptr ? entry->value : 0;
}

const Backend kReplay = {
    "replay", replayOpen, replayPresent, replayIcon, replayClock, replaySleep, replayKbhit, replayGetch,
};

}  // namespace

void startReplay(const Record* record, int realPace, ReplayEnd onEnd, void* ctx) {
    Replayer& r = g_replay;
    // Read before selectBackend, or the replay would be its own inner backend.
    r.inner = &detail::backend();
    r.record = record;
    r.next = 0;
    r.state = ReplayState{};
    r.started = true;
    r.realPace = realPace != 0;
    r.onEnd = onEnd;
    r.ctx = ctx;
    r.observed = 0;
    // Makes the first paced clock read set innerStart and recordStart anew.
    r.paced = false;
    selectBackend(&kReplay);
}

const ReplayState* replayState() {
    return g_replay.started ? &g_replay.state : nullptr;
}

void stopReplay() {
    Replayer& r = g_replay;
    if (!r.started) return;
    // A backend selected since the start is left in force.
    if (&detail::backend() == &kReplay) selectBackend(r.inner);
    r.started = false;
    r.inner = nullptr;
}

namespace detail {

bool replayObservedClock(std::int32_t* t) {
    // Tests the backend in force, so a replay that is started but no longer selected does not
    // answer.
    if (&backend() != &kReplay) return false;
    *t = static_cast<std::int32_t>(g_replay.observed);
    return true;
}

}  // namespace detail

}  // namespace kit
