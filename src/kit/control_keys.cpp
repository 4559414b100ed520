// control_keys.cpp -- the control keys looked up by the web page's names for them
#include "kit/control_keys.h"

#include <cstring>

namespace kit {

std::int32_t controlCodeOfWebKey(const char* webKey) {
    if (webKey == nullptr) return 0;
    for (const ControlKey& k : kControlKeys) {
        if (std::strcmp(k.webKey, webKey) == 0) return k.code;
    }
    return 0;
}

}  // namespace kit
