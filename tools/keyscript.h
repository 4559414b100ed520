// keyscript.h -- reading mazesim's key scripts: one typed key per line, "T C"
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// One typed key: the character c becomes visible once the virtual clock reads t.
struct ScriptKey {
    std::int32_t t;
    int c;
};

// Why a script was refused, and where.
struct ScriptError {
    std::int64_t line;   // 1-based number of the offending line
    const char* reason;  // a short static phrase
};

// The reader's state between two pieces of a script; start it zeroed
// (ScriptReader reader{}). It holds a fixed few fields, whatever the script's
// length: a line is judged byte by byte as it arrives and never kept.
struct ScriptReader {
    std::int64_t newlines;  // line ends read so far: the current line is newlines + 1
    std::int32_t kind;      // what the current line is so far (keyscript.cpp's LineKind)
    std::int64_t t;         // the time read so far on a key line
    std::int32_t digits;    // how many digits of it
    std::int32_t c;         // the character of a key line, once read
    std::int32_t haveLast;
    std::int32_t lastT;      // the time of the previous key
    std::int32_t pendingCr;  // the last byte was a CR: the line's end if an LF follows
    std::int32_t failed;
    ScriptError error;
};

// What the reader calls for every key, in script order, as soon as its line
// has been read whole; returning 0 stops the reading (as a refusal with the
// reason "stopped").
using ScriptKeySink = int (*)(void* ctx, ScriptKey key);

// Feeds data[0..size) of a script to reader, calling sink for each completed
// key. Returns 1 while the script is well formed so far, 0 once a line is
// malformed (reader->error says where; later calls return 0 at once).
// Lines are "T C": T a decimal time (ASCII digits, at most 2147483647), one
// blank, C one printable character 0x21..0x7E. A line ends in LF or CR LF (the
// last line may end in neither); a CR anywhere else makes the line
// malformed, a comment too. Empty lines and lines starting with '#'
// are skipped; times never decrease. A NUL or a byte outside ASCII is
// malformed wherever it stands, and so is a key line as soon as a byte of it
// cannot belong to "T C".
int feedKeyScript(ScriptReader* reader, const char* data, std::size_t size, ScriptKeySink sink, void* ctx);

// Ends the script: judges a last line that has no newline. Returns 1 when the
// whole script was well formed, else 0 with reader->error set.
int finishKeyScript(ScriptReader* reader, ScriptKeySink sink, void* ctx);

// Reads a whole key script from file as a stream, a buffer at a time,
// stopping at the first malformed line. Memory use does not depend on the
// file: only the keys that sink keeps grow. Returns 1 at the end of a well
// formed script; 0 with *error set for a malformed line, or with
// error->reason null and errno set when reading failed. Called by mazesim.
int readKeyScript(std::FILE* file, ScriptKeySink sink, void* ctx, ScriptError* error);

// Parses a whole key script held in data[0..size) with the same rules.
// Returns 1 with the keys in script order, or 0 with *error set (and *keys
// unspecified). Called by tests and the fuzzer.
int parseKeyScript(const char* data, std::size_t size, std::vector<ScriptKey>* keys, ScriptError* error);

// A key script read one key at a time, as a run reaches it: a fixed buffer
// over a file descriptor, whatever the script's size. Start it zeroed with
// fd set; it never closes fd.
struct KeyStream {
    int fd;
    ScriptReader reader;
    std::int32_t start;  // unread bytes are buffer[start..end)
    std::int32_t end;
    std::int32_t done;       // the script's end was read
    std::int32_t readError;  // errno of a failed read; 0 none
    std::int32_t haveKey;    // a key is waiting in key
    ScriptKey key;
    char buffer[1 << 14];
};

// The script's next key into *key: returns 1 with it, 0 at the end of a well
// formed script, -1 for a malformed line (stream->reader.error says where) or
// a failed read (stream->readError, error.reason null). Reads no further
// than the line of that key; a read blocks until a pipe gives a line or ends.
// Called by mazesim's key feed.
int nextScriptKey(KeyStream* stream, ScriptKey* key);

// Checks a whole script from fd without keeping anything, a buffer at a time
// (mazesim's first pass over a regular file). Returns 1 when it is well
// formed; 0 with *error set for a malformed line, or with error->reason null
// and errno set when reading failed.
int checkKeyScript(int fd, ScriptError* error);
