// keyscript_fuzz.cpp -- arbitrary bytes through mazesim's key-script reader
//
// A script that is accepted must hold only printable keys in non-decreasing
// time and read back the same after being written out again; a refused one
// must name a line that exists. The stream reader, fed from a file or in two
// pieces cut where the input's first byte says, and the key-by-key reader
// over a pipe must agree with the whole.

#include <unistd.h>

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
    std::int64_t lines = 1;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] == '\n') ++lines;

    const int ok = parseKeyScript(text, size, &keys, &error);

    auto keep = [](void* ctx, ScriptKey key) {
        static_cast<std::vector<ScriptKey>*>(ctx)->push_back(key);
        return 1;
    };
    auto same = [&](int otherOk, const std::vector<ScriptKey>& other, const ScriptError& otherError) {
        if (otherOk != ok) std::abort();
        if (!ok) {
            if (otherError.line != error.line || otherError.reason != error.reason) std::abort();
            return;
        }
        if (other.size() != keys.size()) std::abort();
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (other[i].t != keys[i].t || other[i].c != keys[i].c) std::abort();
    };
    if (size > 0) {
        std::vector<ScriptKey> streamed;
        ScriptError streamError{0, nullptr};
        std::FILE* file = fmemopen(const_cast<char*>(text), size, "rb");
        if (file == nullptr) std::abort();
        same(readKeyScript(file, keep, &streamed, &streamError), streamed, streamError);
        std::fclose(file);
    }
    if (size < 60000) {
        // Key by key from a pipe, as a run pulls them (the input fits in the
        // pipe's buffer, so that writing it whole never blocks).
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        if (size > 0 && write(ends[1], text, size) != static_cast<ssize_t>(size)) std::abort();
        close(ends[1]);
        static KeyStream stream;
        stream = KeyStream{};
        stream.fd = ends[0];
        std::vector<ScriptKey> pulled;
        ScriptKey key{};
        int got = 0;
        while ((got = nextScriptKey(&stream, &key)) == 1) pulled.push_back(key);
        close(ends[0]);
        same(got == 0 ? 1 : 0, pulled, stream.reader.error);
    }
    {
        const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
        ScriptReader reader{};
        std::vector<ScriptKey> pieces;
        const int piecesOk = feedKeyScript(&reader, text, cut, keep, &pieces) &&
                             feedKeyScript(&reader, text + cut, size - cut, keep, &pieces) &&
                             finishKeyScript(&reader, keep, &pieces);
        same(piecesOk, pieces, reader.error);
    }

    if (!ok) {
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
    if (!parseKeyScript(again.data(), again.size(), &reread, &error) || reread.size() != keys.size())
        std::abort();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (reread[i].t != keys[i].t || reread[i].c != keys[i].c) std::abort();
    return 0;
}
