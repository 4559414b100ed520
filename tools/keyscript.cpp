// keyscript.cpp -- the key script reader of mazesim
#include "keyscript.h"

namespace {

// Parses one non-skipped line [begin, end); 1 with the key, else 0 and a reason.
int parseLine(const char* begin, const char* end, ScriptKey* key, const char** reason) {
    const char* p = begin;
    std::int64_t t = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        t = t * 10 + (*p - '0');
        if (t > INT32_MAX) {
            *reason = "time out of range";
            return 0;
        }
        ++p;
    }
    if (p == begin || end - p != 2 || p[0] != ' ' || p[1] < 0x21 || p[1] > 0x7E) {
        *reason = "expected a time, one blank and one printable character";
        return 0;
    }
    key->t = static_cast<std::int32_t>(t);
    key->c = p[1];
    return 1;
}

}  // namespace

int parseKeyScript(const char* data, std::size_t size, std::vector<ScriptKey>* keys, ScriptError* error) {
    keys->clear();
    const char* end = data + size;
    std::int32_t line = 0;
    for (const char* begin = data; begin < end;) {
        ++line;
        const char* stop = begin;
        while (stop < end && *stop != '\n') ++stop;
        // A CR right before the LF belongs to the line ending (a script saved
        // on Windows); a CR anywhere else stays in the line, which is then
        // malformed.
        const char* last = stop < end && stop > begin && stop[-1] == '\r' ? stop - 1 : stop;
        for (const char* p = begin; p < stop; ++p) {
            if (static_cast<unsigned char>(*p) > 0x7F) {
                *error = {line, "byte outside ASCII"};
                return 0;
            }
        }
        if (last > begin && *begin != '#') {
            ScriptKey key{};
            const char* reason = nullptr;
            if (!parseLine(begin, last, &key, &reason)) {
                *error = {line, reason};
                return 0;
            }
            if (!keys->empty() && key.t < keys->back().t) {
                *error = {line, "time below the previous line's"};
                return 0;
            }
            keys->push_back(key);
        }
        begin = stop + 1;
    }
    return 1;
}
