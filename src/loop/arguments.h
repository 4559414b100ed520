// arguments.h -- what the programs' command lines share: echoed text shown safely, options given once
#pragma once

#include <cstdint>
#include <string>

// text as a message may echo it: a control character (below 0x20, DEL, and
// the C1 controls U+0080..U+009F in UTF-8) shown as \n, \r, \t or \xHH, so
// that an argument can never end a message's line early or steer the
// terminal; every other byte as it is. Called by mazechase's and mazesim's
// messages.
std::string shownText(const std::string& text);

// The options a command line has given so far, to refuse one given twice.
// Start it zeroed; it holds names for as many options as a program has.
struct SeenOptions {
    const char* names[32];
    std::int32_t count;
};

// Records name (a string that outlives seen); returns 1 the first time, 0
// when name was already given. Called by the programs' option loops for
// every option, whatever it is, so that a new option is checked too.
int firstTime(SeenOptions* seen, const char* name);
