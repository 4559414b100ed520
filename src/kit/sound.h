// sound.h -- the kit's sound beside kit::cue: the cue samples, the mixer, mute, and where cues go
#pragma once

#include <cstdint>

#include "kit/kit.h"

namespace kit {

// Every cue and every mix is mono, 16-bit, at this rate.
constexpr int kSoundRate = 48000;

// Sound muted or not: --mute sets it before the game starts (mazechase's
// main, the page through --mute); the key M turns it over (see
// detail::pushKey). Nothing of it is kept between runs.
void setSoundMuted(bool muted);
bool soundMuted();

// Where rendered samples go in the headless backend: called with each run of
// samples in order; returns false once it cannot take them (the render stops).
using SoundSink = bool (*)(void* ctx, const std::int16_t* samples, std::int32_t count);

// mazesim --wav: from now on (after startHeadless) the cues are mixed in
// virtual time, each starting at the sample of the virtual clock's reading
// when it is raised, and the mix goes to sink from sample 0, the clock's 0.
// A scripted M (headlessAddKey) mutes and unmutes at its time as a typed one
// does in the window.
void startSoundRender(SoundSink sink, void* ctx);
// Ends the render: mixes up to the clock's present reading and on until
// every cue still sounding has ended. Returns false when the sink refused
// samples on the way. Nothing more is rendered until the next start.
bool finishSoundRender();

namespace detail {

// The samples of cue c (made at the first call, by whichever thread comes
// first), and their count. Backends that play cues themselves (the page)
// and tests read them; they never change.
const std::int16_t* cueSamples(Cue c, std::int32_t* count);

// The mixer a sound device pulls from. openSoundDevice makes the cues and
// routes kit::cue into a queue that the device's callback drains: after it,
// cue never waits and mixSound, on the device's own thread, starts each
// queued cue at the start of the buffer it fills and mixes count samples.
// The mix never clips: up to half the full scale it is the plain sum, above
// it is bent smoothly below the full scale.
void openSoundDevice();
void mixSound(std::int16_t* out, std::int32_t count);

// For a backend that plays each cue itself (the page): kit::cue hands every
// cue that is not muted to play, on the game thread. nullptr: none.
void playCuesWith(void (*play)(Cue c));
// Called, on the thread that changed it, whenever mute is turned over or set.
void onMuteChange(void (*changed)(bool muted));

// The key M typed into a window: turns mute over (detail::pushKey).
void muteKeyTyped(int c);
// A scripted key at virtual time t (headlessAddKey): an M turns mute over
// for the cues raised from t on.
void scriptedKeyForSound(std::int32_t t, int c);
// Back to no sound, unmuted, no cue sounding (startHeadless).
void resetSound();

}  // namespace detail

}  // namespace kit
