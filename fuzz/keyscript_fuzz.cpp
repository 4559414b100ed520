// keyscript_fuzz.cpp -- arbitrary bytes through mazesim's key-script reader
//
// A script that is accepted must hold only printable keys in non-decreasing
// time and read back the same after being written out again; a refused one
// must name a line that exists.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<ScriptKey> keys;
    ScriptError error{0, nullptr};
    std::int32_t lines = 1;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] == '\n') ++lines;

    if (!parseKeyScript(text, size, &keys, &error)) {
        if (error.line < 1 || error.line > lines || error.reason == nullptr) std::abort();
        return 0;
    }
    std::string again;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].c < 0x21 || keys[i].c > 0x7E || keys[i].t < 0) std::abort();
        if (i > 0 && keys[i].t < keys[i - 1].t) std::abort();
        again += std::to_string(keys[i].t) + ' ' + static_cast<char>(keys[i].c) + '\n';
    }
    std::vector<ScriptKey> reread;
    if (!parseKeyScript(again.data(), again.size(), &reread, &error) || reread.size() != keys.size()) std::abort();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (reread[i].t != keys[i].t || reread[i].c != keys[i].c) std::abort();
    return 0;
}
