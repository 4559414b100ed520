// keyscript.cpp -- the key script reader of mazesim: a byte-by-byte line judge over any stream
#include "keyscript.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "world/numbers.h"

namespace {

// What the current line has shown so far.
enum LineKind : std::int32_t {
    kLineStart = 0,  // nothing yet
    // The whole line is skipped, but NUL bytes, bytes above 0x7F and a stray CR are still refused
    // in it.
    kComment,        // began with '#': anything ASCII up to the newline
    kTime,           // digits of the time
    kBlank,          // the blank after the time: the character comes next
    kCharacter,      // the character: only the line's end may follow
};

constexpr const char* kShape = "expected a time, one blank and one printable character";

int refuse(ScriptReader* r, const char* reason) {
    r->failed = 1;
    r->error = {r->newlines + 1, reason};
    return 0;
}

// The current key line is complete: checks its order and hands it on.
int endKeyLine(ScriptReader* r, ScriptKeySink sink, void* ctx) {
    // A line cut short, such as "12" or "12 " with no character, ends here in kTime or kBlank.
    if (r->kind != kCharacter) return refuse(r, kShape);
    const std::int32_t t = static_cast<std::int32_t>(r->t);
    // Equal times pass, so several keys may share one moment: 100 then 100 is fine, 100 then 99 is
    // refused. haveLast keeps the first key from being compared with an unset time.
    if (r->haveLast && t < r->lastT) return refuse(r, "time below the previous line's");
    r->haveLast = 1;
    r->lastT = t;
    // A null sink means check only. A sink that returns 0 ends the reading for good, as an error
    // on this line.
    if (sink != nullptr && !sink(ctx, ScriptKey{t, r->c})) return refuse(r, "stopped");
    return 1;
}

// A CR that turned out not to end its line is malformed wherever it stands,
// in a comment too.
int crInLine(ScriptReader* r) {
    r->pendingCr = 0;
    return refuse(r, r->kind == kComment ? "CR not before LF" : kShape);
}

// Empty lines and comments yield no key. The per-line state is reset here, while lastT and
// haveLast carry over so that order is checked across the whole script.
int endLine(ScriptReader* r, ScriptKeySink sink, void* ctx) {
    const bool key = r->kind != kLineStart && r->kind != kComment;
    if (key && !endKeyLine(r, sink, ctx)) return 0;
    r->kind = kLineStart;
    r->t = 0;
    r->digits = 0;
    return 1;
}

// read(2) with an interrupted call tried again; -1 with errno on failure.
long readSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
#ifdef _WIN32
        const long got = _read(fd, buffer, static_cast<unsigned>(size));
#else
        const long got = static_cast<long>(read(fd, buffer, size));
#endif
        if (got >= 0 || errno != EINTR) return got;
    }
}

int takeKey(void* ctx, ScriptKey key) {
    KeyStream* stream = static_cast<KeyStream*>(ctx);
    stream->key = key;
    stream->haveKey = 1;
    return 1;
}

}  // namespace

// All state lives in the reader, so a script may be cut into pieces anywhere, even inside a number
// or between CR and LF. Keys reach the sink as their lines end, so those before a bad line have
// already been delivered.
int feedKeyScript(ScriptReader* r, const char* data, std::size_t size, ScriptKeySink sink, void* ctx) {
    if (r->failed) return 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b == 0) return refuse(r, "NUL byte");
        if (b > 0x7F) return refuse(r, "byte outside ASCII");
        if (b == '\n') {
            r->pendingCr = 0;  // a CR right before the LF belongs to the line ending
            // The newline is counted only after the line is judged, so an error found at its end
            // still names that line.
            if (!endLine(r, sink, ctx)) return 0;
            ++r->newlines;
            continue;
        }
        // This comes before the test for a new CR, so CR CR LF is refused as well.
        if (r->pendingCr && !crInLine(r)) return 0;
        if (b == '\r') {
            r->pendingCr = 1;
            continue;
        }
        switch (r->kind) {
            case kLineStart:
                if (b == '#') {
                    r->kind = kComment;
                    break;
                }
                r->kind = kTime;
                // The first byte is already part of the time, so it must be judged as a digit now.
                [[fallthrough]];
            case kTime:
                if (b >= '0' && b <= '9') {
                    if (!appendDigit(&r->t, static_cast<char>(b), INT32_MAX))
                        return refuse(r, "time out of range (0 to 2147483647)");
                    ++r->digits;
                } else if (b == ' ' && r->digits > 0) {
                    r->kind = kBlank;
                } else {
                    return refuse(r, kShape);
                }
                break;
            case kBlank:
                // The blank itself (0x20) is outside this range, so a second blank is refused; '#'
                // is inside it, so "120 #" is a key and not a comment.
                if (b < 0x21 || b > 0x7E) return refuse(r, kShape);
                r->c = b;
                r->kind = kCharacter;
                break;
            case kCharacter:
                return refuse(r, kShape);
            default:  // kComment
                break;
        }
    }
    return 1;
}

// Call once after the last piece: it accepts a final line without a newline, and refuses a CR left
// waiting for its LF.
int finishKeyScript(ScriptReader* r, ScriptKeySink sink, void* ctx) {
    if (r->failed) return 0;
    if (r->pendingCr && !crInLine(r)) return 0;
    return endLine(r, sink, ctx);
}

int readKeyScript(std::FILE* file, ScriptKeySink sink, void* ctx, ScriptError* error) {
    ScriptReader reader{};
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got > 0 && !feedKeyScript(&reader, buffer, got, sink, ctx)) {
            *error = reader.error;
            return 0;
        }
        if (got < sizeof buffer) {
            if (std::ferror(file)) {
                // A null reason marks a read failure rather than a malformed line; errno then
                // tells the cause.
                const int saved = errno;
                *error = {reader.newlines + 1, nullptr};
                errno = saved;
                return 0;
            }
            if (std::feof(file)) break;
        }
    }
    if (!finishKeyScript(&reader, sink, ctx)) {
        *error = reader.error;
        return 0;
    }
    return 1;
}

// On failure keys still holds the entries read before the bad line.
int parseKeyScript(const char* data, std::size_t size, std::vector<ScriptKey>* keys, ScriptError* error) {
    keys->clear();
    ScriptReader reader{};
    auto keep = [](void* ctx, ScriptKey key) {
        static_cast<std::vector<ScriptKey>*>(ctx)->push_back(key);
        return 1;
    };
    if (!feedKeyScript(&reader, data, size, keep, keys) || !finishKeyScript(&reader, keep, keys)) {
        *error = reader.error;
        return 0;
    }
    return 1;
}

// Returns 1 with a key, 0 at the end of the script, or -1 on failure, and repeats the last two if
// called again.
int nextScriptKey(KeyStream* s, ScriptKey* key) {
    while (!s->haveKey) {
        if (s->reader.failed || s->readError != 0) return -1;
        if (s->done) return 0;
        if (s->start < s->end) {
            // One line at most per feed: a line gives at most one key.
            const char* from = s->buffer + s->start;
            const std::size_t left = static_cast<std::size_t>(s->end - s->start);
            const void* newline = std::memchr(from, '\n', left);
            const std::size_t piece =
                newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - from) + 1
                                   : left;
            s->start += static_cast<std::int32_t>(piece);
            // The stream has room for one key, so feeding past a newline could overwrite it. With
            // "10 a\n20 b\n" buffered, the first call feeds five bytes and the next call takes the
            // rest without reading.
            if (!feedKeyScript(&s->reader, from, piece, takeKey, s)) return -1;
            continue;
        }
        const long got = readSome(s->fd, s->buffer, sizeof s->buffer);
        if (got < 0) {
            // readError must not be 0 here, since that is what makes later calls fail too.
            s->readError = errno != 0 ? errno : EIO;
            s->reader.error = {s->reader.newlines + 1, nullptr};
            return -1;
        }
        s->start = 0;
        s->end = static_cast<std::int32_t>(got);
        if (got == 0) {
            s->done = 1;
            // An unterminated last line can still give a key here; the loop then ends and returns
            // it, and the following call returns 0.
            if (!finishKeyScript(&s->reader, takeKey, s)) return -1;
        }
    }
    s->haveKey = 0;
    *key = s->key;
    return 1;
}

// Judges the script by the same rules without delivering keys, consuming fd up to its end or to
// the block where it fails.
int checkKeyScript(int fd, ScriptError* error) {
    ScriptReader reader{};
    char buffer[1 << 16];
    for (;;) {
        const long got = readSome(fd, buffer, sizeof buffer);
        if (got < 0) {
            const int saved = errno;
            *error = {reader.newlines + 1, nullptr};
            errno = saved;
            return 0;
        }
        if (got == 0) break;
        if (!feedKeyScript(&reader, buffer, static_cast<std::size_t>(got), nullptr, nullptr)) {
            *error = reader.error;
            return 0;
        }
    }
    if (!finishKeyScript(&reader, nullptr, nullptr)) {
        *error = reader.error;
        return 0;
    }
    return 1;
}
