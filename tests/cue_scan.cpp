// cue_scan.cpp -- lists the cues in mazesim's WAV or a raw 16-bit stream, for the sound tests
//
// Usage: cue_scan FILE        a WAV file (mono 16-bit, 48000 Hz)
//        cue_scan --raw FILE  bare 16-bit little-endian mono samples at 48000 Hz (SDL's disk driver)
// Prints one line per cue found, "cue NAME SAMPLE MISFIT" in the order they
// start (NAME "unknown" for a sound that is no cue), then
// "mix SAMPLES PEAK CLIPPED REST": the mix's length, its largest magnitude,
// how many samples sit at the full scale, and the largest magnitude left
// once every cue found is taken out.
#include "support/cue_scan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool readAll(const char* path, std::vector<unsigned char>* bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    unsigned char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
    const bool raw = argc == 3 && std::strcmp(argv[1], "--raw") == 0;
    if (argc != 2 && !raw) {
        std::fputs("usage: cue_scan [--raw] FILE\n", stderr);
        return 2;
    }
    std::vector<unsigned char> bytes;
    if (!readAll(argv[argc - 1], &bytes)) {
        std::fprintf(stderr, "cue_scan: cannot read %s\n", argv[argc - 1]);
        return 2;
    }
    std::size_t start = 0;
    std::size_t end = bytes.size();
    if (!raw) {
        // The RIFF chunks up to "data"; its format must be ours.
        if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
            std::memcmp(&bytes[8], "WAVE", 4) != 0) {
            std::fputs("cue_scan: not a WAV file\n", stderr);
            return 2;
        }
        std::size_t p = 12;
        bool format = false;
        while (p + 8 <= bytes.size()) {
            const std::uint32_t size = le32(&bytes[p + 4]);
            if (std::memcmp(&bytes[p], "fmt ", 4) == 0 && p + 24 <= bytes.size()) {
                format = (bytes[p + 8] | bytes[p + 9] << 8) == 1 &&
                         (bytes[p + 10] | bytes[p + 11] << 8) == 1 &&
                         le32(&bytes[p + 12]) == static_cast<std::uint32_t>(kit::kSoundRate) &&
                         (bytes[p + 22] | bytes[p + 23] << 8) == 16;
            }
            if (std::memcmp(&bytes[p], "data", 4) == 0) {
                start = p + 8;
                if (size <= bytes.size() - start) end = start + size;
                break;
            }
            p += 8 + static_cast<std::size_t>(size) + (size & 1);
        }
        if (!format || start == 0) {
            std::fputs("cue_scan: not mono 16-bit PCM at 48000 Hz\n", stderr);
            return 2;
        }
    }
    std::vector<std::int16_t> mix((end - start) / 2);
    for (std::size_t i = 0; i < mix.size(); ++i)
        mix[i] = static_cast<std::int16_t>(bytes[start + 2 * i] | (bytes[start + 2 * i + 1] << 8));
    std::vector<std::int32_t> rest;
    const std::vector<cuescan::Found> found = cuescan::scan(mix, &rest);
    for (const cuescan::Found& f : found)
        std::printf("cue %s %lld %.6f\n", cuescan::cueName(f.cue), static_cast<long long>(f.sample),
                    f.misfit);
    int peak = 0;
    long long clipped = 0;
    for (std::int16_t s : mix) {
        const int a = std::abs(static_cast<int>(s));
        peak = a > peak ? a : peak;
        clipped += a >= 32767 ? 1 : 0;
    }
    int left = 0;
    for (std::int32_t s : rest) left = std::abs(s) > left ? std::abs(s) : left;
    std::printf("mix %zu %d %lld %d\n", mix.size(), peak, clipped, left);
    return 0;
}
