// record.cpp -- the record file's text (its header, its tokens, reading it) and the recording backend
#include "kit/record.h"

#include <cerrno>
#include <cstring>

#include "kit/backend.h"
#include "kit/internal.h"

namespace kit {

namespace {

// Turns a game's clock and key reads into text and back. While recording, the game's calls reach
// the recorder functions, which ask the inner backend and pass its answer to note; note gathers
// tokens in one pending line, and writeLine puts that line in the file. Reading goes the other
// way: readRecordFile loads the bytes, parseRecord cuts them into lines and tokens, and
// parseHeader and parseToken fill the Record. Both directions carry a clock that starts at 0,
// because clock tokens hold differences. startRecording must set up the shared g_recorder before
// the recorder is put in force.
constexpr const char* kFormatName = "mazechase-record";
constexpr int kFormatVersion = 1;

// A line is written once a second of the clock has passed since it began,
// or once it is this long.
constexpr std::int32_t kFlushMs = 1000;
constexpr std::size_t kMaxLineBytes = 4000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal in text[0..n): an optional '-' when allowNegative, then 1 to 10
// digits, within lo..hi.
bool parseNumber(const char* text, std::size_t n, bool allowNegative, std::int64_t lo, std::int64_t hi,
                 std::int64_t* value) {
    std::size_t i = 0;
    bool negative = false;
    if (allowNegative && n > 0 && text[0] == '-') {
        negative = true;
        i = 1;
    }
    // Ten digits hold any 32-bit value, signed or not, and cannot overflow the 64-bit sum. An
    // empty text or a lone '-' has no digits and fails here.
    if (i == n || n - i > 10) return false;
    std::int64_t v = 0;
    for (; i < n; ++i) {
        if (!isDigit(text[i])) return false;
        v = v * 10 + (text[i] - '0');
    }
    if (negative) v = -v;
    if (v < lo || v > hi) return false;
    *value = v;
    return true;
}

bool fail(RecordError* error, std::int64_t line, const char* reason) {
    error->line = line;
    error->reason = reason;
    return false;
}

// "name=value" at text[0..n): the value's start and length.
bool field(const char* text, std::size_t n, const char* name, const char** value, std::size_t* length) {
    const std::size_t nameLength = std::strlen(name);
    // Checking n first keeps memcmp and text[nameLength] within the text, which has no null at its
    // end. "seed=7" has n 6 and nameLength 4, so the value has length 1; an empty value passes and
    // is left for the caller's next test.
    if (n <= nameLength || std::memcmp(text, name, nameLength) != 0 || text[nameLength] != '=') return false;
    *value = text + nameLength + 1;
    *length = n - nameLength - 1;
    return true;
}

// A program version or a language: 1 to 32 of letters, digits, '.', '-', '_', '+'.
bool plainWord(const char* text, std::size_t n) {
    if (n == 0 || n > 32) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (!(isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
              c == '_' || c == '+')) {
            return false;
        }
    }
    return true;
}

bool parseHeader(const char* text, std::size_t n, RecordHeader* header, RecordError* error) {
    // Split on single blanks.
    const char* words[8];
    std::size_t lengths[8];
    std::size_t count = 0;
    std::size_t start = 0;
    // Running to i == n lets the end of the text close the last word. An empty word means a
    // leading, doubled or trailing blank, or an empty line, so words[0] exists after the loop.
    for (std::size_t i = 0; i <= n; ++i) {
        if (i < n && text[i] != ' ') continue;
        if (i == start) return fail(error, 1, "the header has a stray blank");
        if (count == 8) return fail(error, 1, "the header has too many fields");
        words[count] = text + start;
        lengths[count] = i - start;
        ++count;
        start = i + 1;
    }
    const std::size_t nameLength = std::strlen(kFormatName);
    if (lengths[0] != nameLength || std::memcmp(words[0], kFormatName, nameLength) != 0) {
        return fail(error, 1, "not a mazechase record (the first line does not begin \"mazechase-record\")");
    }
    std::int64_t version = 0;
    if (count < 2 || !parseNumber(words[1], lengths[1], false, 0, 2147483647, &version)) {
        return fail(error, 1, "the header names no format version");
    }
    if (version != kFormatVersion) return fail(error, 1, "a record of another format version (this reads 1)");
    const char* value = nullptr;
    std::size_t length = 0;
    if (count < 3 || !field(words[2], lengths[2], "program", &value, &length) || !plainWord(value, length)) {
        return fail(error, 1, "the header's third field is not program=VERSION");
    }
    header->program.assign(value, length);
    std::int64_t number = 0;
    if (count < 4 || !field(words[3], lengths[3], "seed", &value, &length) ||
        !parseNumber(value, length, false, 0, 4294967295LL, &number)) {
        return fail(error, 1, "the header's fourth field is not seed=N (0 to 4294967295)");
    }
    header->seed = static_cast<std::uint32_t>(number);
    if (count < 5 || !field(words[4], lengths[4], "tick-ms", &value, &length) ||
        !parseNumber(value, length, false, 10, 100, &number)) {
        return fail(error, 1, "the header's fifth field is not tick-ms=N (10 to 100)");
    }
    header->tickMs = static_cast<std::int32_t>(number);
    // A Record may be read into again; without this, a header that leaves lang out would keep the
    // earlier one.
    header->lang.clear();
    if (count >= 6) {
        if (!field(words[5], lengths[5], "lang", &value, &length) || !plainWord(value, length)) {
            return fail(error, 1, "the header's sixth field is not lang=L");
        }
        header->lang.assign(value, length);
    }
    if (count > 6) return fail(error, 1, "the header has too many fields");
    return true;
}

// One token of a data line.
bool parseToken(const char* text, std::size_t n, std::int64_t line, std::int32_t* clock, Record* record,
                RecordError* error) {
    if (record->entries.size() >= kMaxRecordEntries) {
        return fail(error, line, "the record holds more reads than any run makes");
    }
    // n is at least 1, as parseRecord refuses empty tokens; the text[0] tests below rely on it.
    RecordEntry entry{kReadPoll, 0, line};
    std::int64_t number = 0;
    if (n == 1 && text[0] == '.') {
        entry.value = 0;
    } else if (n == 1 && text[0] == '!') {
        entry.value = 1;
    } else if (text[0] == 'k') {
        // k0 has n 2 and passes; k07 has n 3 and is refused, so each code has one spelling.
        if (!parseNumber(text + 1, n - 1, false, 0, 255, &number) || (n > 2 && text[1] == '0')) {
            return fail(error, line, "a key read is not k followed by a code 0 to 255");
        }
        entry.kind = kReadKey;
        entry.value = static_cast<std::int32_t>(number);
    } else if (parseNumber(text, n, true, INT32_MIN, INT32_MAX, &number)) {
        // The clock runs on from token to token and line to line. The unsigned sum wraps where a
        // signed one would be undefined: 2147483647 and then the token 1 give -2147483648.
        entry.kind = kReadClock;
        *clock = static_cast<std::int32_t>(static_cast<std::uint32_t>(*clock) +
                                           static_cast<std::uint32_t>(static_cast<std::int32_t>(number)));
        entry.value = *clock;
    } else {
        return fail(error, line, "a read is none of D (clock), '.', '!' (key poll), kN (key)");
    }
    record->entries.push_back(entry);
    return true;
}

// ---- the recorder ------------------------------------------------------------

struct Recorder {
    const Backend* inner = nullptr;
    std::FILE* file = nullptr;
    std::string line;            // the tokens not yet written
    std::int32_t lineStart = 0;  // the inner clock when the line's first token came
    std::int32_t previousClock = 0;
    int error = 0;  // errno of the first failed write
};
// Never deleted, so no static destructor frees the pending line while another thread is still
// recording at exit.
Recorder& g_recorder = *new Recorder();

void writeLine() {
    Recorder& r = g_recorder;
    if (r.line.empty()) return;
    r.line += '\n';
    // After one failed write nothing more is written: each clock token builds on the one before,
    // so a gap would shift all later values.
    if (r.error == 0 &&
        (std::fwrite(r.line.data(), 1, r.line.size(), r.file) != r.line.size() || std::fflush(r.file) != 0)) {
        r.error = errno != 0 ? errno : EIO;
    }
    // Cleared after a failure too, so the line cannot grow for the rest of the run.
    r.line.clear();
}

void note(std::int32_t kind, std::int32_t value) {
    Recorder& r = g_recorder;
    // Asks the inner backend, since kit::clock would come back through recorderClock to this
    // function without end.
    const std::int32_t now = r.inner->clock();
    if (r.line.empty()) r.lineStart = now;
    const RecordEntry entry{kind, value, 0};
    appendRecordToken(&r.line, &entry, &r.previousClock);
    // With lineStart 5000, a token noted at 5999 leaves the line pending and one at 6000 writes
    // it, that token included. The unsigned difference stays right when the clock wraps.
    if (static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                  static_cast<std::uint32_t>(r.lineStart)) >= kFlushMs ||
        r.line.size() >= kMaxLineBytes) {
        writeLine();
    }
}

void recorderOpen(int w, int h) {
    if (g_recorder.inner->openWindow != nullptr) g_recorder.inner->openWindow(w, h);
}

void recorderPresent(const IMAGE* surface) {
    if (g_recorder.inner->present != nullptr) g_recorder.inner->present(surface);
}

void recorderIcon(const std::uint32_t* pixels, int w, int h) {
    if (g_recorder.inner->setIcon != nullptr) g_recorder.inner->setIcon(pixels, w, h);
}

std::int32_t recorderClock() {
    // Read once for both uses: a second read for the return could give the game a later value than
    // the record holds.
    const std::int32_t value = g_recorder.inner->clock();
    note(kReadClock, value);
    return value;
}

void recorderSleep(std::int32_t ms) {
    Recorder& r = g_recorder;
    // What was read before a long sleep is on disk before it begins.
    if (!r.line.empty()) {
        const std::uint32_t since =
            static_cast<std::uint32_t>(r.inner->clock()) - static_cast<std::uint32_t>(r.lineStart);
        // 400 ms into a line, a sleep of 700 reaches 1100 and writes it first; a sleep of 500
        // reaches 900 and does not. The sleep itself is not recorded, as it shows in the next
        // clock value.
        if (since + static_cast<std::uint32_t>(ms) >= static_cast<std::uint32_t>(kFlushMs)) writeLine();
    }
    r.inner->sleep(ms);
}

int recorderKbhit() {
    const int value = g_recorder.inner->kbhit() != 0 ? 1 : 0;
    note(kReadPoll, value);
    return value;
}

int recorderGetch() {
    // Masked before it is noted, so the game gets the same 0 to 255 now as in a replay.
    const int value = g_recorder.inner->getch() & 0xFF;
    note(kReadKey, value);
    return value;
}

const Backend kRecorder = {
    "record",      recorderOpen,  recorderPresent, recorderIcon,
    recorderClock, recorderSleep, recorderKbhit,   recorderGetch,
};

}  // namespace

std::string recordHeaderLine(const RecordHeader* header) {
    std::string line = std::string(kFormatName) + " " + std::to_string(kFormatVersion) +
                       " program=" + header->program + " seed=" + std::to_string(header->seed) +
                       " tick-ms=" + std::to_string(header->tickMs);
    if (!header->lang.empty()) line += " lang=" + header->lang;
    line += '\n';
    return line;
}

void appendRecordToken(std::string* line, const RecordEntry* entry, std::int32_t* previousClock) {
    if (!line->empty()) *line += ' ';
    switch (entry->kind) {
        case kReadClock: {
            // parseToken's sum undone, modulo 2^32: from 1033 to 1000 gives -33, from 2147483647
            // to -2147483648 gives 1.
            const std::int32_t delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry->value) -
                                                                 static_cast<std::uint32_t>(*previousClock));
            *line += std::to_string(delta);
            *previousClock = entry->value;
            break;
        }
        case kReadPoll:
            *line += entry->value != 0 ? '!' : '.';
            break;
        default:
            *line += 'k';
            *line += std::to_string(entry->value & 0xFF);
            break;
    }
}

int parseRecord(const char* data, std::size_t size, Record* record, RecordError* error) {
    // Entries are added as lines are read, so after a failure the record holds those before the
    // bad token, with lines still 0.
    record->entries.clear();
    record->lines = 0;
    std::int32_t clock = 0;
    std::int64_t line = 0;
    std::size_t start = 0;
    for (;;) {
        const void* found = start < size ? std::memchr(data + start, '\n', size - start) : nullptr;
        if (found == nullptr) break;  // what follows the last line end is a line cut short
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        std::size_t n = end - start;
        if (n > 0 && data[start + n - 1] == '\r') --n;
        const char* text = data + start;
        ++line;
        start = end + 1;
        // Comes before the comment test, so comments too must be printable ASCII. A tab fails, and
        // so does a CR anywhere but at the line's end.
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 || c > 0x7E) {
                return fail(error, line,
                            line == 1 ? "not a mazechase record (a control or non-ASCII byte)"
                                      : "a control or non-ASCII byte");
            }
        }
        if (line == 1) {
            if (!parseHeader(text, n, &record->header, error)) return 0;
            continue;
        }
        if (n == 0 || text[0] == '#') continue;
        std::size_t tokenStart = 0;
        // "16 . !" gives three tokens, the last closed by i == n. In "16  ." the second blank
        // finds i equal to tokenStart and fails.
        for (std::size_t i = 0; i <= n; ++i) {
            if (i < n && text[i] != ' ') continue;
            if (i == tokenStart) return fail(error, line, "a stray blank");
            if (!parseToken(text + tokenStart, i - tokenStart, line, &clock, record, error)) return 0;
            tokenStart = i + 1;
        }
    }
    if (line == 0) {
        return fail(error, 1,
                    size == 0 ? "the file is empty, not a mazechase record" : "the header is cut short");
    }
    record->lines = line;
    return 1;
}

int readRecordFile(const char* path, Record* record, RecordError* error) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        error->line = 0;
        error->reason = std::strerror(errno);
        return 0;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        data.append(buffer, n);
        if (n < sizeof buffer) break;
        if (data.size() > kMaxRecordBytes) {
            std::fclose(file);
            error->line = 0;
            error->reason = "the file is larger than any record";
            return 0;
        }
    }
    const bool readError = std::ferror(file) != 0;
    // Saved here because fclose may change errno.
    const int readErrno = errno;
    std::fclose(file);
    if (readError) {
        error->line = 0;
        error->reason = std::strerror(readErrno != 0 ? readErrno : EIO);
        return 0;
    }
    return parseRecord(data.data(), data.size(), record, error);
}

int startRecording(std::FILE* file, const RecordHeader* header) {
    Recorder& r = g_recorder;
    // Taken before selectBackend; after it this would be the recorder itself, and its calls would
    // recurse without end.
    r.inner = &detail::backend();
    r.file = file;
    r.line.clear();
    // parseRecord also counts from 0; any other start would shift every clock value read back.
    r.previousClock = 0;
    r.error = 0;
    const std::string first = recordHeaderLine(header);
    if (std::fwrite(first.data(), 1, first.size(), file) != first.size() || std::fflush(file) != 0) {
        r.error = errno != 0 ? errno : EIO;
    }
    // Done even when the header failed: the game plays on, and the stored error keeps writeLine
    // off the file.
    selectBackend(&kRecorder);
    return r.error;
}

int flushRecording() {
    if (g_recorder.file == nullptr) return 0;
    writeLine();
    return g_recorder.error;
}

void stopRecording() {
    // Neither is the pending line written nor the file closed here, so flushRecording goes first
    // when the last tokens matter. A second call finds inner null and returns.
    if (g_recorder.inner == nullptr) return;
    selectBackend(g_recorder.inner);
    g_recorder.inner = nullptr;
    g_recorder.file = nullptr;
}

std::int32_t observedClock() {
    std::int32_t t = 0;
    // clock() itself would add a token to a recording or use up an entry of a replay, so those
    // cases are handled first.
    if (detail::replayObservedClock(&t)) return t;
    const Backend* inner = detail::recordingInner();
    return inner != nullptr ? inner->clock() : clock();
}

namespace detail {

const Backend* recordingInner() {
    return &backend() == &kRecorder ? g_recorder.inner : nullptr;
}

}  // namespace detail

}  // namespace kit
