// wav.cpp -- mazesim's WAV writer: a RIFF header, the samples little-endian, the sizes filled in at the end
#include "wav.h"

#include <cerrno>

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// The RIFF size field counts the 36 header bytes after its first 8 as well as the data, so the
// data may reach 0xFFFFFFFF - 36 = 4294967259 bytes.
constexpr std::uint32_t kMaxData = 0xFFFFFFFFu - (kHeaderBytes - 8);  // the RIFF size must fit

void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// The first error sticks: later calls write nothing, so callers may chain writes and check
// wav->error once. EIO stands in when errno is 0, since a stored 0 would read as success.
bool writeAll(WavWriter* wav, const unsigned char* bytes, std::size_t n) {
    if (wav->error != 0) return false;
    if (std::fwrite(bytes, 1, n, wav->file) != n) wav->error = errno != 0 ? errno : EIO;
    return wav->error == 0;
}

}  // namespace

int wavBegin(WavWriter* wav, std::FILE* file, std::int32_t rate) {
    *wav = WavWriter{file, 0, 0};
    unsigned char h[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(h + 4, 0xFFFFFFFFu);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // mono
    put32(h + 24, static_cast<std::uint32_t>(rate));
    // Bytes per second at two bytes a sample: 48000 Hz gives 96000.
    put32(h + 28, static_cast<std::uint32_t>(rate) * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    put32(h + 40, 0xFFFFFFFFu);
    writeAll(wav, h, sizeof h);
    return wav->error;
}

bool wavSamples(void* ctx, const std::int16_t* samples, std::int32_t count) {
    WavWriter* wav = static_cast<WavWriter*>(ctx);
    if (wav->error != 0) return false;
    const std::uint32_t bytes = static_cast<std::uint32_t>(count) * 2;
    // Compared by subtraction because dataBytes + bytes could wrap in 32 bits; dataBytes never
    // exceeds kMaxData, so the difference cannot.
    if (bytes > kMaxData - wav->dataBytes) {
        wav->error = EFBIG;
        return false;
    }
    unsigned char buf[2 * 4800];
    // Converts in blocks of up to 4800 samples: 10000 go out as 4800, 4800 and 400.
    for (std::int32_t done = 0; done < count;) {
        std::int32_t n = count - done < 4800 ? count - done : 4800;
        for (std::int32_t i = 0; i < n; ++i)
            put16(buf + 2 * i, static_cast<std::uint16_t>(samples[done + i]));
        if (!writeAll(wav, buf, static_cast<std::size_t>(n) * 2)) return false;
        done += n;
    }
    wav->dataBytes += bytes;
    return true;
}

int wavEnd(WavWriter* wav) {
    if (wav->error != 0) return wav->error;
    // Flushed first so that a failure to write buffered samples is reported, not mistaken below
    // for a stream that cannot seek.
    if (std::fflush(wav->file) != 0) return errno != 0 ? errno : EIO;
    // A pipe or a terminal cannot go back: its sizes stay "to the end".
    if (std::fseek(wav->file, 4, SEEK_SET) != 0) {
        errno = 0;
        return 0;
    }
    unsigned char size[4];
    // For 1000 data bytes this stores 1036 here and 1000 at offset 40.
    put32(size, wav->dataBytes + kHeaderBytes - 8);
    writeAll(wav, size, 4);
    if (wav->error == 0 && std::fseek(wav->file, 40, SEEK_SET) != 0) wav->error = errno != 0 ? errno : EIO;
    put32(size, wav->dataBytes);
    writeAll(wav, size, 4);
    // Leaves the position after the samples; the file stays open for the caller.
    if (wav->error == 0 && std::fseek(wav->file, 0, SEEK_END) != 0) wav->error = errno != 0 ? errno : EIO;
    return wav->error;
}
