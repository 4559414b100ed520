// wav.h -- mazesim's WAV writer: the run's sound as 16-bit mono PCM
#pragma once

#include <cstdint>
#include <cstdio>

// One WAV file being written. The header's sizes are filled in by wavEnd;
// written to a stream that cannot seek they stay at their largest value,
// which readers take as "up to the end".
struct WavWriter {
    std::FILE* file;
    std::uint32_t dataBytes;
    int error;  // errno of the first failed write; EFBIG past the format's 4 GiB; 0 none
};

// Writes the header for mono 16-bit samples at rate Hz. Returns 0 or an errno value.
int wavBegin(WavWriter* wav, std::FILE* file, std::int32_t rate);

// A kit::SoundSink (ctx: the WavWriter): appends count samples; false once a
// write has failed or the file would pass the format's size limit.
bool wavSamples(void* ctx, const std::int16_t* samples, std::int32_t count);

// Fills in the header's sizes where the file can seek. Returns 0 or the
// errno value of the first failure of the whole file.
int wavEnd(WavWriter* wav);
