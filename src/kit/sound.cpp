// sound.cpp -- the cues' synthesis, the mixer that never clips, mute, and where kit::cue sends a cue
#include "kit/sound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "kit/kit.h"
#include "kit/record.h"

namespace kit {

namespace {

// ---- synthesis -------------------------------------------------------------

enum Wave : std::int32_t {
    kSine,
    kTriangle,
    kRound,  // a square's first three partials, rounded off: a soft chip-like tone
    kNoise,  // white noise through a one-pole low pass (f0: its coefficient, 0..1)
};

// One layer of a cue: a tone sweeping from f0 to f1 Hz (exponentially) with
// an optional vibrato, under a 3 ms attack, an exponential decay of time
// constant tau (0: none) and a 6 ms fade at its end.
struct Part {
    float startMs;
    float lengthMs;
    Wave wave;
    float f0;
    float f1;
    float amp;  // of the full scale
    float tauMs;
    float vibratoHz;
    float vibratoDepth;  // of the frequency
};

constexpr Part kCountdownParts[] = {
    {0, 45, kSine, 1320, 1320, 0.10f, 12, 0, 0},
    {0, 20, kSine, 2640, 2640, 0.03f, 6, 0, 0},
};
constexpr Part kReleaseParts[] = {
    {0, 170, kTriangle, 440, 880, 0.22f, 0, 0, 0},
    {170, 200, kRound, 880, 880, 0.16f, 90, 0, 0},
    {170, 200, kSine, 1320, 1320, 0.06f, 70, 0, 0},
};
constexpr Part kStepParts[] = {
    {0, 16, kNoise, 0.12f, 0, 0.09f, 4, 0, 0},
    {0, 22, kSine, 150, 110, 0.035f, 7, 0, 0},
};
constexpr Part kPlayerBoostParts[] = {
    {0, 130, kSine, 700, 1800, 0.15f, 160, 0, 0},
    {0, 130, kSine, 1400, 3600, 0.03f, 100, 0, 0},
};
constexpr Part kRobotBoostParts[] = {
    {0, 190, kRound, 160, 420, 0.14f, 220, 0, 0},
};
constexpr Part kPlayerTeleportParts[] = {
    {0, 240, kSine, 1500, 330, 0.17f, 260, 14, 0.04f},
    {0, 120, kNoise, 0.35f, 0, 0.07f, 50, 0, 0},
};
constexpr Part kRobotTeleportParts[] = {
    {0, 260, kRound, 320, 90, 0.15f, 280, 10, 0.05f},
    {0, 100, kNoise, 0.2f, 0, 0.06f, 40, 0, 0},
};
constexpr Part kSwordParts[] = {
    {0, 50, kNoise, 0.8f, 0, 0.10f, 15, 0, 0},
    {0, 110, kTriangle, 784, 784, 0.16f, 0, 0, 0},
    {110, 480, kTriangle, 1047, 1047, 0.16f, 220, 0, 0},
    {110, 480, kSine, 2093, 2093, 0.05f, 150, 5, 0.003f},
};
constexpr Part kPlayerPoisonParts[] = {
    {0, 420, kRound, 330, 150, 0.16f, 380, 8, 0.06f},
};
constexpr Part kRobotPoisonParts[] = {
    {0, 300, kSine, 660, 900, 0.12f, 220, 12, 0.08f},
    {0, 260, kNoise, 0.5f, 0, 0.06f, 120, 0, 0},
};
constexpr Part kCatchParts[] = {
    {0, 180, kRound, 392, 392, 0.22f, 0, 0, 0},
    {180, 180, kRound, 311, 311, 0.22f, 0, 0, 0},
    {360, 180, kRound, 262, 262, 0.22f, 0, 0, 0},
    {540, 460, kRound, 131, 124, 0.22f, 300, 6, 0.01f},
};
constexpr Part kWinParts[] = {
    {0, 100, kTriangle, 523, 523, 0.22f, 0, 0, 0},   {100, 100, kTriangle, 659, 659, 0.22f, 0, 0, 0},
    {200, 100, kTriangle, 784, 784, 0.22f, 0, 0, 0}, {300, 400, kTriangle, 1047, 1047, 0.22f, 260, 0, 0},
    {300, 400, kSine, 2093, 2093, 0.04f, 180, 0, 0},
};

struct Recipe {
    const Part* parts;
    std::int32_t count;
};
template <std::size_t N>
constexpr Recipe recipe(const Part (&parts)[N]) {
    return Recipe{parts, static_cast<std::int32_t>(N)};
}

// In the order of kit::Cue.
constexpr Recipe kRecipes[kCueCount] = {
    recipe(kCountdownParts),     recipe(kReleaseParts),    recipe(kStepParts),
    recipe(kPlayerBoostParts),   recipe(kRobotBoostParts), recipe(kPlayerTeleportParts),
    recipe(kRobotTeleportParts), recipe(kSwordParts),      recipe(kPlayerPoisonParts),
    recipe(kRobotPoisonParts),   recipe(kCatchParts),      recipe(kWinParts),
};

constexpr double kTwoPi = 6.283185307179586;

double waveAt(Wave wave, double phase) {
    switch (wave) {
        case kTriangle: {
            const double x = phase / kTwoPi;  // 0..1
            return x < 0.5 ? 4 * x - 1 : 3 - 4 * x;
        }
        case kRound:
            return (std::sin(phase) + std::sin(3 * phase) / 3 * 0.6 + std::sin(5 * phase) / 5 * 0.3) * 0.9;
        default:
            return std::sin(phase);
    }
}

// Adds one part into buf (samples from the cue's start, full scale 1).
void addPart(const Part& p, std::uint32_t* noiseState, std::vector<float>* buf) {
    const std::int32_t first = static_cast<std::int32_t>(p.startMs * kSoundRate / 1000);
    const std::int32_t n = static_cast<std::int32_t>(p.lengthMs * kSoundRate / 1000);
    const std::int32_t attack = std::min(n / 4, kSoundRate * 3 / 1000);
    const std::int32_t fade = std::min(n / 3, kSoundRate * 6 / 1000);
    double phase = 0;
    double low = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        double env = p.tauMs > 0 ? std::exp(-t * 1000 / p.tauMs) : 1.0;
        if (i < attack) env *= static_cast<double>(i) / attack;
        if (i >= n - fade) env *= static_cast<double>(n - i) / fade;
        double v = 0;
        if (p.wave == kNoise) {
            // xorshift32: the sound's own noise, never the game's generator.
            std::uint32_t x = *noiseState;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            *noiseState = x;
            const double white = static_cast<double>(x) / 2147483648.0 - 1.0;
            low += p.f0 * (white - low);
            v = low;
        } else {
            double f = p.f0 * std::pow(static_cast<double>(p.f1) / p.f0, static_cast<double>(i) / n);
            if (p.vibratoHz > 0) f *= 1 + p.vibratoDepth * std::sin(kTwoPi * p.vibratoHz * t);
            v = waveAt(p.wave, phase);
            phase += kTwoPi * f / kSoundRate;
            if (phase >= kTwoPi) phase -= kTwoPi;
        }
        (*buf)[static_cast<std::size_t>(first + i)] += static_cast<float>(p.amp * env * v);
    }
}

struct CueTable {
    std::vector<std::int16_t> samples[kCueCount];
};

// Made once and never destroyed (see HACKING.md): a device thread may be
// mixing while the process ends.
CueTable* makeCues() {
    CueTable* table = new CueTable();
    for (std::int32_t c = 0; c < kCueCount; ++c) {
        const Recipe& r = kRecipes[c];
        float endMs = 0;
        for (std::int32_t i = 0; i < r.count; ++i)
            endMs = std::max(endMs, r.parts[i].startMs + r.parts[i].lengthMs);
        std::vector<float> buf(static_cast<std::size_t>(endMs * kSoundRate / 1000) + 1, 0.0f);
        std::uint32_t noise = 0x2545F491u + static_cast<std::uint32_t>(c) * 0x9E3779B9u;
        for (std::int32_t i = 0; i < r.count; ++i) addPart(r.parts[i], &noise, &buf);
        std::vector<std::int16_t>& out = table->samples[c];
        out.resize(buf.size());
        for (std::size_t i = 0; i < buf.size(); ++i) {
            const long v = std::lround(static_cast<double>(buf[i]) * 32767.0);
            out[i] = static_cast<std::int16_t>(std::clamp(v, -32767L, 32767L));
        }
    }
    return table;
}

const CueTable& cues() {
    static std::once_flag once;
    static CueTable* table = nullptr;
    std::call_once(once, [] { table = makeCues(); });
    return *table;
}

// ---- the mixer -------------------------------------------------------------

constexpr std::int32_t kMaxVoices = 16;
constexpr std::int32_t kKnee = 16384;  // the plain sum up to here
constexpr std::int32_t kCeiling = 32767;

struct Voice {
    std::int32_t cue;
    std::int32_t pos;
};

// Used by one thread at a time: the device's callback, or the game thread
// rendering in virtual time.
struct Mixer {
    Voice voices[kMaxVoices];
    std::int32_t count;
};
Mixer g_mixer;

void startVoice(Mixer* m, Cue c) {
    Voice v{static_cast<std::int32_t>(c), 0};
    if (m->count < kMaxVoices) {
        m->voices[m->count++] = v;
        return;
    }
    // Sixteen at once: the one that has sounded longest gives way.
    std::int32_t oldest = 0;
    for (std::int32_t i = 1; i < kMaxVoices; ++i)
        if (m->voices[i].pos > m->voices[oldest].pos) oldest = i;
    m->voices[oldest] = v;
}

// Above the knee the sum is bent toward the ceiling, never reaching it:
// slope 1 at the knee, so a mix that just passes it hardly changes.
std::int16_t limit(std::int32_t sum) {
    const std::int32_t a = sum < 0 ? -sum : sum;
    if (a <= kKnee) return static_cast<std::int16_t>(sum);
    const std::int64_t over = a - kKnee;
    const std::int64_t room = kCeiling - kKnee;
    const std::int32_t bent = kKnee + static_cast<std::int32_t>(over * room / (over + room));
    return static_cast<std::int16_t>(sum < 0 ? -bent : bent);
}

void mix(Mixer* m, std::int16_t* out, std::int32_t count) {
    const CueTable& table = cues();
    constexpr std::int32_t kChunk = 1024;
    std::int32_t acc[kChunk];
    for (std::int32_t done = 0; done < count;) {
        const std::int32_t n = std::min(kChunk, count - done);
        std::fill(acc, acc + n, 0);
        for (std::int32_t v = 0; v < m->count;) {
            Voice* voice = &m->voices[v];
            const std::vector<std::int16_t>& s = table.samples[voice->cue];
            const std::int32_t left = static_cast<std::int32_t>(s.size()) - voice->pos;
            const std::int32_t take = std::min(n, left);
            for (std::int32_t i = 0; i < take; ++i) acc[i] += s[static_cast<std::size_t>(voice->pos + i)];
            voice->pos += take;
            if (voice->pos >= static_cast<std::int32_t>(s.size())) {
                *voice = m->voices[--m->count];  // ended
            } else {
                ++v;
            }
        }
        for (std::int32_t i = 0; i < n; ++i) out[done + i] = limit(acc[i]);
        done += n;
    }
}

// ---- routes ------------------------------------------------------------------

enum Route : std::int32_t { kNowhere, kDevice, kRender, kPlayer };
std::atomic<std::int32_t> g_route{kNowhere};
std::atomic<bool> g_muted{false};
std::atomic<void (*)(bool)> g_muteChanged{nullptr};
void (*g_play)(Cue) = nullptr;

// Cues on their way from the game thread to the device: one writer, one
// reader, no lock. A full queue drops the cue.
constexpr std::uint32_t kQueueSize = 64;
std::atomic<std::uint32_t> g_queueHead{0};  // next to read
std::atomic<std::uint32_t> g_queueTail{0};  // next to write
std::int32_t g_queue[kQueueSize];

// The render in virtual time (game thread only).
struct Render {
    SoundSink sink;
    void* ctx;
    bool failed;
    std::uint32_t lastClock;   // the clock at the last catch-up
    std::int64_t clockSample;  // the sample of that reading
    std::int64_t rendered;     // samples handed to the sink
};
Render g_render;
// Scripted M keys not yet reached, as virtual times. Never destroyed.
std::deque<std::int32_t>& g_muteKeys = *new std::deque<std::int32_t>();

void setMuted(bool muted) {
    g_muted.store(muted);
    void (*changed)(bool) = g_muteChanged.load();
    if (changed != nullptr) changed(muted);
}

void renderTo(std::int64_t sample) {
    std::int16_t buf[4800];
    while (g_render.rendered < sample && !g_render.failed) {
        const std::int32_t n =
            static_cast<std::int32_t>(std::min<std::int64_t>(4800, sample - g_render.rendered));
        mix(&g_mixer, buf, n);
        if (!g_render.sink(g_render.ctx, buf, n)) g_render.failed = true;
        g_render.rendered += n;
    }
}

// Brings the render up to the clock's reading now, and the mute state up to
// the scripted keys typed by then. The clock is read as an observer: a read
// of the game's own would be recorded, or use up a replay's.
void catchUp() {
    const std::uint32_t now = static_cast<std::uint32_t>(kit::observedClock());
    g_render.clockSample += static_cast<std::int64_t>(now - g_render.lastClock) * (kSoundRate / 1000);
    g_render.lastClock = now;
    renderTo(g_render.clockSample);
    while (!g_muteKeys.empty() &&
           static_cast<std::int32_t>(now - static_cast<std::uint32_t>(g_muteKeys.front())) >= 0) {
        g_muteKeys.pop_front();
        setMuted(!g_muted.load());
    }
}

bool isMuteKey(int c) {
    return c == 'm' || c == 'M';
}

}  // namespace

void cue(Cue c) {
    const std::int32_t index = static_cast<std::int32_t>(c);
    if (index < 0 || index >= kCueCount) return;
    const std::int32_t route = g_route.load();
    if (route == kRender) catchUp();
    if (g_muted.load()) return;
    if (route == kDevice) {
        const std::uint32_t tail = g_queueTail.load(std::memory_order_relaxed);
        if (tail - g_queueHead.load(std::memory_order_acquire) >= kQueueSize) return;
        g_queue[tail % kQueueSize] = index;
        g_queueTail.store(tail + 1, std::memory_order_release);
    } else if (route == kRender) {
        if (!g_render.failed) startVoice(&g_mixer, c);
    } else if (route == kPlayer && g_play != nullptr) {
        g_play(c);
    }
}

void setSoundMuted(bool muted) {
    setMuted(muted);
}

bool soundMuted() {
    return g_muted.load();
}

void startSoundRender(SoundSink sink, void* ctx) {
    cues();
    g_mixer.count = 0;
    g_render = Render{sink, ctx, false, 0, 0, 0};  // sample 0 is the clock's 0
    g_route.store(kRender);
    catchUp();
}

bool finishSoundRender() {
    if (g_route.load() != kRender) return true;
    catchUp();
    std::int64_t longest = 0;
    const CueTable& table = cues();
    for (std::int32_t i = 0; i < g_mixer.count; ++i) {
        const Voice& v = g_mixer.voices[i];
        longest =
            std::max<std::int64_t>(longest, static_cast<std::int64_t>(table.samples[v.cue].size()) - v.pos);
    }
    renderTo(g_render.rendered + longest);
    g_route.store(kNowhere);
    return !g_render.failed;
}

namespace detail {

const std::int16_t* cueSamples(Cue c, std::int32_t* count) {
    const std::vector<std::int16_t>& s = cues().samples[static_cast<std::int32_t>(c)];
    *count = static_cast<std::int32_t>(s.size());
    return s.data();
}

void openSoundDevice() {
    cues();
    g_route.store(kDevice);
}

void mixSound(std::int16_t* out, std::int32_t count) {
    std::uint32_t head = g_queueHead.load(std::memory_order_relaxed);
    const std::uint32_t tail = g_queueTail.load(std::memory_order_acquire);
    for (; head != tail; ++head) startVoice(&g_mixer, static_cast<Cue>(g_queue[head % kQueueSize]));
    g_queueHead.store(head, std::memory_order_release);
    mix(&g_mixer, out, count);
}

void playCuesWith(void (*play)(Cue c)) {
    g_play = play;
    g_route.store(play != nullptr ? kPlayer : kNowhere);
}

void onMuteChange(void (*changed)(bool muted)) {
    g_muteChanged.store(changed);
}

void muteKeyTyped(int c) {
    if (isMuteKey(c)) setMuted(!g_muted.load());
}

void scriptedKeyForSound(std::int32_t t, int c) {
    if (isMuteKey(c)) g_muteKeys.push_back(t);
}

void resetSound() {
    g_route.store(kNowhere);
    g_mixer.count = 0;
    g_muteKeys.clear();
    g_muted.store(false);
}

}  // namespace detail

}  // namespace kit
