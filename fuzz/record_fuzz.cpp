// record_fuzz.cpp -- arbitrary bytes through the record reader, and what it accepts through the replay
//
// A refused record must name a line that exists; an accepted one must hold
// only reads the game can make, read back the same after being written out
// again, keep its reads when cut after any line end, and replay (a few dozen
// ticks of the game, on the headless clock) without harm, ending or not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/host.h"
#include "kit/record.h"
#include "loop/game.h"

namespace {

int stopSoon(void* ctx, const TickInfo*, const Maze*, const Player*, const Robot*) {
    const kit::ReplayState* state = kit::replayState();
    return state->ended == 0 && ++*static_cast<int*>(ctx) < 40;
}

int stopAtEnd(void*, std::int32_t) {
    return kit::replayState()->ended == 0;
}

bool sameReads(const kit::Record& a, const kit::Record& b, std::size_t count) {
    if (a.entries.size() < count || b.entries.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (a.entries[i].kind != b.entries[i].kind || a.entries[i].value != b.entries[i].value) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] == '\n') ++lines;

    kit::Record record;
    kit::RecordError error;
    if (!kit::parseRecord(text, size, &record, &error)) {
        if (error.line < 1 || error.line > lines + 1 || error.reason.empty()) std::abort();
        return 0;
    }
    if (record.lines < 1 || record.lines > lines) std::abort();
    std::int64_t previousLine = 2;
    for (const kit::RecordEntry& e : record.entries) {
        if (e.line < previousLine || e.line > record.lines) std::abort();
        previousLine = e.line;
        if (e.kind == kit::kReadPoll && e.value != 0 && e.value != 1) std::abort();
        if (e.kind == kit::kReadKey && (e.value < 0 || e.value > 255)) std::abort();
    }

    // Written out again, one line per line it came from.
    std::string again = kit::recordHeaderLine(&record.header);
    std::string line;
    std::int32_t clock = 0;
    std::int64_t at = 0;
    for (const kit::RecordEntry& e : record.entries) {
        if (e.line != at && !line.empty()) {
            again += line + '\n';
            line.clear();
        }
        at = e.line;
        kit::appendRecordToken(&line, &e, &clock);
    }
    if (!line.empty()) again += line + '\n';
    kit::Record reread;
    if (!kit::parseRecord(again.data(), again.size(), &reread, &error)) std::abort();
    if (reread.header.program != record.header.program || reread.header.seed != record.header.seed ||
        reread.header.tickMs != record.header.tickMs || reread.header.lang != record.header.lang ||
        reread.entries.size() != record.entries.size() || !sameReads(reread, record, record.entries.size())) {
        std::abort();
    }

    // Cut after the line end the first byte points at: the reads of the lines before it.
    if (size > 0) {
        std::size_t cut = data[0] % (size + 1);
        while (cut > 0 && data[cut - 1] != '\n') --cut;
        kit::Record part;
        const int ok = kit::parseRecord(text, cut, &part, &error);
        std::size_t kept = 0;
        while (kept < record.entries.size() && record.entries[kept].line <= part.lines) ++kept;
        if (ok ? part.entries.size() != kept || !sameReads(part, record, kept) : error.line != 1)
            std::abort();
    }

    kit::startHeadless();
    kit::startReplay(&record, 0, nullptr, nullptr);
    int ticks = 0;
    GameHooks hooks{&ticks, nullptr, stopSoon, stopAtEnd};
    GameOptions options{1, record.header.seed, &hooks, record.header.tickMs};
    runGames(&options);
    if (kit::replayState()->used > record.entries.size()) std::abort();
    kit::stopReplay();
    return 0;
}
