// cue_scan.h -- which cues a mix holds and where each starts: their own samples taken out one by one
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kit/kit.h"
#include "kit/sound.h"

namespace cuescan {

inline const char* cueName(std::int32_t c) {
    static const char* const kNames[kit::kCueCount] = {
        "countdown",     "release", "step",         "playerBoost", "robotBoost", "playerTeleport",
        "robotTeleport", "sword",   "playerPoison", "robotPoison", "catch",      "win",
    };
    return c >= 0 && c < kit::kCueCount ? kNames[c] : "unknown";
}

struct Found {
    std::int64_t sample;  // where the cue starts
    std::int32_t cue;     // its kit::Cue value; -1 for a sound that is no cue
    double misfit;        // what of the mix its first 20 ms leave unexplained, against the cue's own energy
};

// Walks the mix from its start. Wherever something sounds that the cues found
// so far do not explain, the cue and start (near that sample) whose first
// 20 ms explain it best are taken out of the mix, and the walk goes on. Mixing
// is a plain sum below the limiter's knee, so a mix of cues leaves nothing.
// When no one cue explains it, two cues starting on the same sample may (two
// events at one clock reading). A sound that neither explains is reported as
// cue -1 and skipped for 10 ms.
// rest, when given, gets what is left of the mix once every cue found is taken out.
inline std::vector<Found> scan(const std::vector<std::int16_t>& mix,
                               std::vector<std::int32_t>* rest = nullptr, std::int32_t threshold = 100) {
    struct Template {
        const std::int16_t* s;
        std::int32_t n;
        std::int32_t first;  // its first sample above the threshold
        double energy;       // of its first 20 ms
    };
    constexpr std::int32_t kWindow = kit::kSoundRate / 50;
    Template t[kit::kCueCount];
    for (std::int32_t c = 0; c < kit::kCueCount; ++c) {
        t[c].s = kit::detail::cueSamples(static_cast<kit::Cue>(c), &t[c].n);
        t[c].first = 0;
        while (t[c].first < t[c].n && std::abs(t[c].s[t[c].first]) <= threshold) ++t[c].first;
        t[c].energy = 0;
        for (std::int32_t i = 0; i < std::min(kWindow, t[c].n); ++i)
            t[c].energy += double(t[c].s[i]) * t[c].s[i];
    }
    std::vector<std::int32_t> left(mix.begin(), mix.end());
    std::vector<std::int32_t>& r = rest != nullptr ? *rest : left;
    if (rest != nullptr) r.swap(left);
    const std::int64_t n = static_cast<std::int64_t>(r.size());
    std::vector<Found> found;
    std::int64_t lastAt = -1;
    std::int32_t sameAt = 0;  // matches in a row at one start: a guard against a sound that never settles
    for (std::int64_t i = 0; i < n; ++i) {
        if (std::abs(r[static_cast<std::size_t>(i)]) <= threshold) continue;
        // The cues that may have made this sample began so that their own
        // first loud sample falls here, give or take two.
        double best = 1e300;
        std::int32_t bestCue = -1;
        std::int64_t bestAt = 0;
        for (std::int32_t a = 0; a < kit::kCueCount; ++a) {
            for (std::int64_t d = -2; d <= 2; ++d) {
                const std::int64_t at = i - t[a].first + d;
                if (at < 0 || at > i) continue;
                for (std::int32_t c = 0; c < kit::kCueCount; ++c) {
                    double err = 0;
                    const std::int32_t w = std::min(kWindow, t[c].n);
                    for (std::int32_t k = 0; k < w && at + k < n; ++k) {
                        const double e = r[static_cast<std::size_t>(at + k)] - t[c].s[k];
                        err += e * e;
                    }
                    const double misfit = err / t[c].energy;
                    if (misfit < best) {
                        best = misfit;
                        bestCue = c;
                        bestAt = at;
                    }
                }
            }
        }
        // Two cues raised at one clock reading start on the same sample.
        std::int32_t second = -1;
        if (best > 0.5) {
            for (std::int32_t a = 0; a < kit::kCueCount; ++a) {
                for (std::int64_t d = -2; d <= 2; ++d) {
                    const std::int64_t at = i - t[a].first + d;
                    if (at < 0 || at > i) continue;
                    for (std::int32_t c1 = 0; c1 < kit::kCueCount; ++c1) {
                        for (std::int32_t c2 = c1; c2 < kit::kCueCount; ++c2) {
                            const std::int32_t w = std::min(kWindow, std::max(t[c1].n, t[c2].n));
                            double err = 0;
                            for (std::int32_t k = 0; k < w && at + k < n; ++k) {
                                double e = r[static_cast<std::size_t>(at + k)];
                                if (k < t[c1].n) e -= t[c1].s[k];
                                if (k < t[c2].n) e -= t[c2].s[k];
                                err += e * e;
                            }
                            const double misfit = err / (t[c1].energy + t[c2].energy);
                            if (misfit < best) {
                                best = misfit;
                                bestCue = c1;
                                second = c2;
                                bestAt = at;
                            }
                        }
                    }
                }
            }
        }
        sameAt = bestAt == lastAt ? sameAt + 1 : 0;
        lastAt = bestAt;
        if (best > 0.5 || sameAt >= kit::kCueCount) {
            found.push_back(Found{i, -1, best});
            i += kit::kSoundRate / 100;
            continue;
        }
        // Two cues that start together blur where each starts by a sample or
        // two: the start is settled over the whole cue (or pair).
        const std::int32_t whole = second < 0 ? t[bestCue].n : std::max(t[bestCue].n, t[second].n);
        double least = 1e300;
        std::int64_t settled = bestAt;
        for (std::int64_t at = std::max<std::int64_t>(0, bestAt - 3); at <= bestAt + 3; ++at) {
            double err = 0;
            for (std::int32_t k = 0; k < whole && at + k < n; ++k) {
                double e = r[static_cast<std::size_t>(at + k)];
                if (k < t[bestCue].n) e -= t[bestCue].s[k];
                if (second >= 0 && k < t[second].n) e -= t[second].s[k];
                err += e * e;
            }
            if (err < least) {
                least = err;
                settled = at;
            }
        }
        bestAt = settled;
        for (std::int32_t c : {bestCue, second}) {
            if (c < 0) continue;
            found.push_back(Found{bestAt, c, best});
            for (std::int32_t k = 0; k < t[c].n && bestAt + k < n; ++k)
                r[static_cast<std::size_t>(bestAt + k)] -= t[c].s[k];
        }
        i = bestAt - 1;  // the same stretch again, for a cue that started with this one
    }
    return found;
}

}  // namespace cuescan
