// record.h -- beside host.h: recording what a run reads from its clock and keys, and playing it back
//
// A run of the game is fixed by its seed, its pace, the values its clock
// reads return and the keys it reads: everything else follows from them.
// The recorder sits at the backend seam: a backend record that passes every
// call on to the backend in force and writes down each clock value and key
// poll the game gets. The replay backend gives the game those same values
// back, read for read, so the same frames and the same trace follow on any
// platform. Entry points and mazesim use this header; the game never does.
//
// The file (format "mazechase-record", version 1) is plain text, LF or CR LF
// line ends. The first line names the format and the run:
//   mazechase-record 1 program=VERSION seed=N tick-ms=N [lang=L]
// (fields in that order; lang, the language of the texts drawn, may be
// left out). Every later line holds the reads in the order the game made them,
// separated by single blanks:
//   D      the clock read returned the previous clock value plus D (a signed
//          32-bit decimal, modulo 2^32; the first read counts from 0)
//   .      a key poll (_kbhit) found no key
//   !      a key poll found a key waiting
//   kN     a key read (_getch) returned the code N, 0 to 255
// Lines starting with '#' are comments. A line counts only once its line end
// is there, so a record cut short anywhere replays up to its last whole line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kit {

// What the first line of a record says.
struct RecordHeader {
    std::string program;  // the version of the program that recorded it
    std::uint32_t seed = 0;
    std::int32_t tickMs = 0;
    std::string lang;  // the language's command-line name ("zh", "en"); empty: not named
};

// One read of the game, in a record.
enum RecordKind : std::int32_t { kReadClock = 0, kReadPoll = 1, kReadKey = 2 };
struct RecordEntry {
    std::int32_t kind;   // RecordKind
    std::int32_t value;  // clock: the value read (absolute); poll: 0 or 1; key: the code
    std::int64_t line;   // the line of the file it stands on
};

// A record read whole.
struct Record {
    RecordHeader header;
    std::vector<RecordEntry> entries;
    std::int64_t lines = 0;  // whole lines read, the header included
};

// Why a record was refused, and where (line 1 is the header).
struct RecordError {
    std::int64_t line = 0;
    std::string reason;
};

// The most reads one record may hold (a game reads about 130 times a
// second: over a day of play), and the largest file read as one.
constexpr std::size_t kMaxRecordEntries = std::size_t{1} << 24;
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 28;

// The header line, LF included. Called by the recorder and by tests.
std::string recordHeaderLine(const RecordHeader* header);

// Appends entry as a token (with a blank before it when line is not empty);
// previousClock is the value of the clock read before it (0 before the
// first) and is moved on by a clock entry. Called by the recorder and tests.
void appendRecordToken(std::string* line, const RecordEntry* entry, std::int32_t* previousClock);

// Reads a record held in data[0..size). The bytes after the last line end
// (a line cut short) are left out. Returns 1 with *record filled, or 0 with
// *error set: an empty or cut-short first line, a header that is not this
// format's, a malformed token (the line it stands on), more than
// kMaxRecordEntries reads. Never reads past data + size. Called by
// readRecordFile, tests and the fuzzer.
int parseRecord(const char* data, std::size_t size, Record* record, RecordError* error);

// Reads the record file at path (binary, so CR LF reads alike everywhere).
// Returns 1, or 0 with *error set; error->line is 0 when the file could not
// be read, and the reason then says why. Called by mazechase and mazesim.
int readRecordFile(const char* path, Record* record, RecordError* error);

// ---- recording ---------------------------------------------------------------

// Puts the recorder in force over the backend in force now: from here on
// every clock read, key poll and key read is passed on and written to file,
// after the header line. Lines are written and flushed whenever a second
// of the clock has passed since the line began (and before a sleep that
// would carry past it), so a run killed at any point loses at most its last
// second. Call on the game thread before runGames, after the backend is
// selected (runWindowed's game function, or after startHeadless). file stays
// open and is written by the game thread only. Returns 0, or the errno value
// when the header could not be written.
int startRecording(std::FILE* file, const RecordHeader* header);

// Writes the line not yet written and flushes; the recorder stays in force.
// Returns 0, or the errno value of the first write that failed since
// startRecording. Called by mazesim at the end of a run.
int flushRecording();

// Puts the backend the recorder was started over back in force (tests).
void stopRecording();

// ---- playing back -------------------------------------------------------------

// How a replay stands.
struct ReplayState {
    std::int32_t ended;  // 0 playing, 1 the record ran out, 2 the game read otherwise than recorded
    std::int64_t line;   // for 2, the line of the entry that disagreed; for 1, the line after the last
    const char* reason;  // for 2, what the game read instead; else null
    std::size_t used;    // entries handed to the game so far
};

// Called once when the replay ends (ran out or disagreed), on the game
// thread, at the read that found it; it may end the process. After it
// returns, the game is given neutral values (the clock as it stands, no key)
// until its observer stops it.
using ReplayEnd = void (*)(void* ctx, const ReplayState* state);

// Puts the replay backend in force over the backend in force now (headless
// for mazesim, the window's for mazechase): clock values, polls and keys
// come from record, read for read; the window, its frames and sleeps are the
// inner backend's. With realPace, a clock read first waits until the inner
// clock has moved on from the first read as far as the record's clock has,
// so the run goes at its recorded pace; without, nothing waits. record must
// outlive the replay; onEnd may be nullptr. Call where startRecording would.
void startReplay(const Record* record, int realPace, ReplayEnd onEnd, void* ctx);

// The replay's state; nullptr when no replay has been started.
const ReplayState* replayState();

// Puts the backend the replay was started over back in force (tests, mazesim
// between its passes).
void stopReplay();

// The clock as an observer of the run (a trace, a frame grabber) reads it,
// without being one of the game's reads: the inner clock while recording;
// while replaying, the last clock value the game read moved on by every
// sleep since (headless, exactly the virtual clock the recorded run had);
// else kit::clock().
std::int32_t observedClock();

}  // namespace kit
