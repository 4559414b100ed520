// keyscript.h -- reading mazesim's key scripts: one typed key per line, "T C"
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One typed key: the character c becomes visible once the virtual clock reads t.
struct ScriptKey {
    std::int32_t t;
    int c;
};

// Why a script was refused, and where.
struct ScriptError {
    std::int32_t line;   // 1-based number of the offending line
    const char* reason;  // a short static phrase
};

// Parses a whole key script held in data[0..size). Lines are "T C": T a
// decimal time (ASCII digits, at most 2147483647), one blank, C one
// printable character 0x21..0x7E. A line ends in LF or CR LF (the last line
// may end in neither); a CR anywhere else is malformed. Empty lines and lines
// starting with '#' are skipped; times never decrease; every byte must be ASCII. Returns 1 with
// the keys in script order, or 0 with *error set (and *keys unspecified).
// Called by mazesim before the run; also the fuzzer's entry point.
int parseKeyScript(const char* data, std::size_t size, std::vector<ScriptKey>* keys, ScriptError* error);
