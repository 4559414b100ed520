// web_window.cpp -- the browser backend: the surface on the page's canvas, the game's loop suspended at each
// sleep, typed keys and swipes from the page
//
// The game runs on the page's only thread. Each Sleep hands the thread back
// to the browser (emscripten_sleep, made possible by Asyncify) for that long,
// so the page paints and key events arrive while the game's loop stays the
// blocking loop it is on every other platform. Every present scales the
// surface's changed parts onto the canvas at once (putImageData); the browser
// shows them at its next paint, which comes during the sleep that follows.
// The arrows and the keys at the W/A/S/D places steer as the direction
// letters, and so do the gamepads, read between the slices of each sleep.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/backend.h"
#include "kit/control_keys.h"
#include "kit/host.h"
#include "kit/kit.h"
#include "kit/sound.h"
#include "kit/steer.h"
#include "kit/swipe.h"
#include "kit/window_copy.h"
#include "kit/window_fit.h"
#include "kit/window_scale.h"

// The canvas side, in the page's JavaScript. The page's Module may carry
// onWindowOpen(w, h), called once the canvas has the surface's size. The
// page lays the canvas out at the frame's size times its scale (never
// reading the canvas's own width and height, which follow the screen); the
// canvas's pixels are then made as many as the device pixels it covers
// (mazeCanvasW x mazeCanvasH, from a ResizeObserver), and the backend draws
// the frame scaled into them, so that the browser shows them one to one.
// mazeFrames counts the presents that reached the canvas and mazeFirstFrameMs
// holds performance.now() at the first; once a benchmark has set
// mazeFrameTimes to an array, the time of every present is added to it.

// clang-format off
EM_JS(void, webOpenCanvas, (int w, int h, const char* title), {
    var canvas = Module.canvas || document.getElementById('canvas');
    canvas.width = w;
    canvas.height = h;
    // Desynchronized: the canvas's pixels are handed to the compositor as
    // they are drawn, with the changed rectangle, instead of the whole canvas
    // being copied for every frame the page shows (a cost in proportion to the
    // canvas, so to the device pixels it covers).
    Module.mazeContext = canvas.getContext('2d', {alpha: false, desynchronized: true});
    Module.mazeFrames = 0;
    Module.mazeCanvasW = w;
    Module.mazeCanvasH = h;
    if (typeof ResizeObserver === 'function') {
        var seen = function (entries) {
            // The device-pixel box is exact where the browser knows it; an
            // emulated pixel ratio (a phone in DevTools) is left out of it,
            // so one that disagrees with the ratio gives way to the CSS box
            // times the ratio.
            var e = entries[entries.length - 1];
            var r = e.contentRect;
            var w = Math.round(r.width * devicePixelRatio);
            var h = Math.round(r.height * devicePixelRatio);
            var box = e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0];
            if (box && Math.abs(box.inlineSize - w) <= 1 && Math.abs(box.blockSize - h) <= 1) {
                w = box.inlineSize;
                h = box.blockSize;
            }
            Module.mazeCanvasW = w;
            Module.mazeCanvasH = h;
        };
        var observer = new ResizeObserver(seen);
        try {
            observer.observe(canvas, {box: 'device-pixel-content-box'});
        } catch (err) {
            observer.observe(canvas);
        }
    }
    document.title = UTF8ToString(title);
    if (Module.onWindowOpen) Module.onWindowOpen(w, h);
});

// Draws the part (x, y, pw, ph) of the w x h RGBA pixels at rgba onto the
// canvas, at the same place. The ImageData is a view of the game's memory,
// made again when that memory has grown (its old buffer is then detached).
EM_JS(void, webShowPart, (const std::uint8_t* rgba, int w, int h, int x, int y, int pw, int ph), {
    var image = Module.mazeImage;
    if (!image || image.data.buffer !== HEAPU8.buffer || Module.mazeImageAt !== rgba) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
        Module.mazeImage = image;
        Module.mazeImageAt = rgba;
    }
    Module.mazeContext.putImageData(image, 0, 0, x, y, pw, ph);
});

// The canvas's size in device pixels as last seen, w << 16 | h; 0 while it
// is not laid out (hidden, or not yet).
EM_JS(int, webWantedSize, (), {
    var w = Module.mazeCanvasW | 0, h = Module.mazeCanvasH | 0;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return 0;
    return w * 65536 + h;
});

// Gives the canvas w x h pixels (which clears it).
EM_JS(void, webSizeCanvas, (int w, int h), {
    var canvas = Module.mazeContext.canvas;
    canvas.width = w;
    canvas.height = h;
    Module.mazeImage = null;
});

// For the tests: Module.mazeReadFrame() returns a copy of the frame as the
// last present took it (w x h pixels of four bytes: R, G, B and one unused),
// so that a test can read it and the canvas in one task of the page.
EM_JS(void, webFrameCopyAt, (const std::uint32_t* frame, int w, int h), {
    Module.mazeReadFrame = function () { return HEAPU8.slice(frame, frame + w * h * 4); };
});

EM_JS(void, webFrameShown, (), {
    if (Module.mazeFrames++ === 0) Module.mazeFirstFrameMs = performance.now();
    if (Module.mazeFrameTimes) Module.mazeFrameTimes.push(performance.now());
});

// Whether the page has an element of the id (a page without one gets no
// listener there: emscripten would throw).
EM_JS(int, webHasElement, (const char* id), { return document.getElementById(UTF8ToString(id)) ? 1 : 0; });

// Makes the w x h RGBA pixels at rgba the page's icon.
EM_JS(void, webSetIcon, (const std::uint8_t* rgba, int w, int h), {
    var canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    var pixels = new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + w * h * 4));
    canvas.getContext('2d').putImageData(new ImageData(pixels, w, h), 0, 0);
    var link = document.querySelector('link[rel="icon"]');
    if (!link) {
        link = document.createElement('link');
        link.rel = 'icon';
        document.head.appendChild(link);
    }
    link.href = canvas.toDataURL('image/png');
});

// The connected gamepads, as the Gamepad API shows them: for each (at most
// capacity) its D-pad's up, right, down and left buttons (0 or 1; buttons
// 12, 15, 13 and 14 of the standard mapping) and its left stick's x and y
// (-32767 .. 32767) as six ints at out. Returns how many, -1 when the page
// cannot read pads.
EM_JS(int, webReadPads, (std::int32_t* out, int capacity), {
    try {
        var pads = navigator.getGamepads ? navigator.getGamepads() : [];
        var n = 0;
        for (var i = 0; i < pads.length && n < capacity; i++) {
            var pad = pads[i];
            if (!pad || !pad.connected) continue;
            var at = (out >> 2) + n * 6;
            var buttons = pad.mapping === 'standard' && pad.buttons ? pad.buttons : [];
            var dpad = [12, 15, 13, 14];
            for (var k = 0; k < 4; k++) {
                var b = buttons[dpad[k]];
                HEAP32[at + k] = b && (b.pressed || b.value > 0.5) ? 1 : 0;
            }
            for (var k = 0; k < 2; k++) {
                var v = pad.axes ? Number(pad.axes[k]) || 0 : 0;
                HEAP32[at + 4 + k] = Math.round(Math.max(-1, Math.min(1, v)) * 32767);
            }
            n++;
        }
        return n;
    } catch (e) {
        return -1;
    }
});

// Whether the page has the keyboard focus (and is shown).
EM_JS(int, webPageFocused, (), {
    return document.hasFocus() && !document.hidden ? 1 : 0;
});

// Sound. Browsers let a page start audio only from a key or a touch: the
// AudioContext is made at the first one, and a cue raised before it is not
// heard. Each cue's samples become an AudioBuffer, played by a source node
// per cue into the same limiter as on the desktop (a gain of 1/4 and a curve
// that is the mixer's: the plain sum up to half the full scale, bent below
// the full scale above it). mazeCuesPlayed counts the cues handed to the
// context; the page's onSoundMuted(muted) hears of every change of mute.
EM_JS(void, webSoundInit, (int rate), {
    Module.mazeCueData = [];
    Module.mazeCuesPlayed = 0;
    Module.mazeAudio = null;
    var start = function () {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (Module.mazeAudio || !Context) return;
        var ctx;
        try {
            ctx = new Context({sampleRate: rate});
        } catch (e) {
            try { ctx = new Context(); } catch (e2) { return; }
        }
        var gain = ctx.createGain();
        gain.gain.value = 0.25;
        var shaper = ctx.createWaveShaper();
        var curve = new Float32Array(8193);
        for (var i = 0; i < curve.length; ++i) {
            var a = Math.abs((i / 4096 - 1) * 4 * 32768);
            var y = a <= 16384 ? a : 16384 + (a - 16384) * 16383 / (a - 16384 + 16383);
            curve[i] = (i < 4096 ? -y : y) / 32768;
        }
        shaper.curve = curve;
        gain.connect(shaper);
        shaper.connect(ctx.destination);
        Module.mazeAudioIn = gain;
        Module.mazeCueBuffers = Module.mazeCueData.map(function (d) {
            var b = ctx.createBuffer(1, d.length, rate);
            b.getChannelData(0).set(d);
            return b;
        });
        Module.mazeAudio = ctx;
        if (ctx.state === 'suspended') ctx.resume();
    };
    // The events a browser counts as the player's own gesture: a key, a
    // mouse button, the end of a touch.
    ['keydown', 'mousedown', 'touchend'].forEach(function (type) {
        window.addEventListener(type, start, true);
    });
});

EM_JS(void, webCueSamples, (int id, const std::int16_t* samples, int count), {
    var d = new Float32Array(count);
    for (var i = 0; i < count; ++i) d[i] = HEAP16[(samples >> 1) + i] / 32768;
    Module.mazeCueData[id] = d;
});

EM_JS(void, webPlayCue, (int id), {
    var ctx = Module.mazeAudio;
    if (!ctx || ctx.state === 'closed') return;
    var source = ctx.createBufferSource();
    source.buffer = Module.mazeCueBuffers[id];
    source.connect(Module.mazeAudioIn);
    source.start();
    Module.mazeCuesPlayed++;
});

EM_JS(void, webMuteShown, (int muted), {
    if (Module.onSoundMuted) Module.onSoundMuted(!!muted);
});
// clang-format on

namespace kit {

namespace {

const char* g_title = "mazechase";
int g_width = 0;  // the frame's size
int g_height = 0;
std::vector<std::uint32_t> g_frame;  // the frame as the last present took it
// The canvas's pixels, g_canvasW x g_canvasH: the frame scaled into them by
// the sharp filter (window_scale.h) with an opaque alpha byte, which in
// memory order are the R, G, B, A bytes ImageData wants.
int g_canvasW = 0;
int g_canvasH = 0;
FitRect g_drawn{0, 0, 0, 0};  // where the frame lies in the canvas
FrameScale g_scale;
std::vector<std::uint32_t> g_rgba;

void openCanvas(int w, int h) {
    g_width = w;
    g_height = h;
    g_frame.assign(static_cast<std::size_t>(w) * h, 0);
    g_canvasW = w;
    g_canvasH = h;
    g_drawn = FitRect{0, 0, w, h};
    makeFrameScale(&g_scale, w, h, w, h);
    g_rgba.assign(static_cast<std::size_t>(w) * h, 0xFF000000u);
    webOpenCanvas(w, h, g_title);
    webFrameCopyAt(g_frame.data(), w, h);
}

// Draws part p of the picture (picture coordinates) into the canvas's copy
// and hands it to putImageData.
void showPicturePart(const FitRect& p) {
    std::uint32_t* at =
        g_rgba.data() + static_cast<std::size_t>(g_drawn.y + p.y) * g_canvasW + g_drawn.x + p.x;
    scaleFramePart(g_scale, g_frame.data(), g_width, p, at, g_canvasW, PixelOrder::kFrameOrder, 0xFF000000u);
    webShowPart(reinterpret_cast<const std::uint8_t*>(g_rgba.data()), g_canvasW, g_canvasH, g_drawn.x + p.x,
                g_drawn.y + p.y, p.w, p.h);
}

// Copies the surface's changed parts into the frame's copy, scales each into
// the canvas's pixels and hands each to putImageData as a dirty rectangle of
// its own: a moved sprite costs the browser the sprite's pixels, and since
// the canvas has as many pixels as the screen shows, the browser only copies
// them, at any scale. A canvas laid out at another size gets new pixels and
// the whole frame.
void showChangedParts(const IMAGE* surface) {
    if (g_width == 0 || surface == nullptr) return;
    constexpr int kMaxParts = 64;
    RECT parts[kMaxParts];
    const int count = copyChangedParts(surface, g_frame.data(), g_width, g_height, PixelOrder::kFrameOrder,
                                       false, parts, kMaxParts, nullptr);
    const int wanted = webWantedSize();
    const int cw = wanted >> 16;
    const int ch = wanted & 0xFFFF;
    if (wanted != 0 && (cw != g_canvasW || ch != g_canvasH)) {
        g_canvasW = cw;
        g_canvasH = ch;
        g_drawn = frameRect(g_width, g_height, cw, ch);
        makeFrameScale(&g_scale, g_width, g_height, g_drawn.w, g_drawn.h);
        g_rgba.assign(static_cast<std::size_t>(cw) * ch, 0xFF000000u);
        webSizeCanvas(cw, ch);
        webShowPart(reinterpret_cast<const std::uint8_t*>(g_rgba.data()), cw, ch, 0, 0, cw, ch);
        showPicturePart(FitRect{0, 0, g_drawn.w, g_drawn.h});
    } else {
        for (int i = 0; i < count; ++i) {
            const FitRect p = windowPartOf(parts[i], g_width, g_height, g_drawn.w, g_drawn.h);
            if (p.w > 0 && p.h > 0) showPicturePart(p);
        }
    }
    webFrameShown();
}

void setIcon(const std::uint32_t* pixels, int w, int h) {
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = pixels[i] == 0xFFFFFFFFu ? 0u : pixels[i] | 0xFF000000u;
    }
    webSetIcon(reinterpret_cast<const std::uint8_t*>(rgba.data()), w, h);
}

// performance.now(): milliseconds since the page began to load.
std::int32_t pageClock() {
    const double now = emscripten_get_now();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(now)));
}

// ---- steering: the arrows and the W/A/S/D places, the gamepads ------------------

// The keys that steer, by KeyboardEvent.key for the arrows (the keypad's too
// with NumLock off: code "Numpad8", key "ArrowUp") and by KeyboardEvent.code,
// the key's place whatever the layout, for W, A, S and D. Pushes the press's
// one code and returns true; the caller then cancels the keydown, which keeps
// the page from scrolling and the keypress (the letter typed) from following.
// A press with Ctrl, Alt or Meta is the browser's.
bool steeringKeyDown(const EmscriptenKeyboardEvent* e) {
    if (e->ctrlKey || e->altKey || e->metaKey) return false;
    struct Place {
        const char* name;
        int place;
    };
    static const Place kArrows[] = {
        {"ArrowUp", 'w'}, {"ArrowRight", 'd'}, {"ArrowDown", 's'}, {"ArrowLeft", 'a'}};
    static const Place kLetters[] = {{"KeyW", 'w'}, {"KeyD", 'd'}, {"KeyS", 's'}, {"KeyA", 'a'}};
    for (const Place& p : kArrows) {
        if (std::strcmp(e->key, p.name) != 0) continue;
        detail::pushKey(p.place);
        return true;
    }
    for (const Place& p : kLetters) {
        if (std::strcmp(e->code, p.name) != 0) continue;
        const auto typed = static_cast<unsigned char>(e->key[0]);
        detail::pushKey(steer::pressCode(p.place, typed < 0x80 && e->key[1] == 0 ? typed : 0));
        return true;
    }
    return false;
}

// The gamepads, read before every slice of a sleep (so at every tick, and
// every kPadSliceMs of a long pause while a pad is connected) and handed on
// as codes while the page has the focus. With none connected a slice is
// kNoPadSliceMs: a tick's sleep is then one timer and one reading, and a pad
// that comes (at its first button, as browsers show pads) is seen in time.
constexpr int kMaxPads = 4;
constexpr std::int32_t kPadSliceMs = 16;
constexpr std::int32_t kNoPadSliceMs = 64;
steer::PadState g_pads{};
bool g_padTrouble = false;
bool g_padConnected = false;  // at the last reading

void pollPads() {
    std::int32_t raw[kMaxPads * 6];
    const int n = webReadPads(raw, kMaxPads);
    g_padConnected = n > 0;
    if (n < 0) {
        if (!g_padTrouble)
            std::fprintf(stderr, "%s: the page cannot read gamepads; the keyboard steers\n", g_title);
        g_padTrouble = true;
        return;
    }
    steer::PadReading all{};
    for (int i = 0; i < n; ++i) {
        const std::int32_t* r = raw + i * 6;
        const steer::PadReading one{r[0], r[1], r[2], r[3], r[4], r[5]};
        steer::mergeReading(&all, &one);
    }
    if (webPageFocused() == 0) {
        steer::padAway(&g_pads, &all);
        return;
    }
    const int code = steer::padUpdate(&g_pads, &all, pageClock());
    if (code != 0) detail::pushKey(code);
}

void yieldingSleep(std::int32_t ms) {
    const std::uint32_t end = static_cast<std::uint32_t>(pageClock()) + static_cast<std::uint32_t>(ms);
    for (std::int32_t left = ms; left > 0;
         left = static_cast<std::int32_t>(end - static_cast<std::uint32_t>(pageClock()))) {
        pollPads();
        const std::int32_t slice = g_padConnected ? kPadSliceMs : kNoPadSliceMs;
        emscripten_sleep(static_cast<unsigned>(left < slice ? left : slice));
    }
}

// The number of bytes of the UTF-8 character that starts with lead, 0 for a
// byte that cannot start one.
int utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// A typed character: keypress names it by `key`, one character long (longer
// names are keys that type nothing). Its UTF-8 bytes enter the queue, as the
// desktop window's text input gives them. Enter is taken on keydown.
EM_BOOL onKeyPress(int, const EmscriptenKeyboardEvent* e, void*) {
    const auto* key = reinterpret_cast<const unsigned char*>(e->key);
    const int n = utf8Length(key[0]);
    if (n == 0 || static_cast<int>(std::strlen(e->key)) != n) return EM_FALSE;
    for (int i = 0; i < n; ++i) detail::pushKey(key[i]);
    return EM_TRUE;  // no scrolling on the space bar, no find-as-you-type
}

// The keys that type a control character in a console (kit/control_keys.h).
// Tab is kept from moving the focus away from the game.
EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
    if (steeringKeyDown(e)) return EM_TRUE;
    const int code = controlCodeOfWebKey(e->key);
    if (code == 0) return EM_FALSE;  // the keypress that follows brings the character
    detail::pushKey(code);
    return EM_TRUE;
}

// Touch steering (kit/swipe.h): a finger drawn across the page's play area
// (#play, the canvas and the room around it) types the movement keys, one
// per cell of the frame as shown. Every touch event there is taken from the
// browser (preventDefault), so the page neither scrolls, zooms nor swipes
// back; the listeners are on an element, so the browser keeps them active
// (not passive).
Swipe g_swipe = {};

// A cell's size on the page in CSS pixels, 0 before the canvas is open.
float shownCell() {
    double w = 0;
    double h = 0;
    if (g_width == 0 || emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS)
        return 0;
    return static_cast<float>(kSwipeCellFramePixels * w / g_width);
}

EM_BOOL onTouchStart(int, const EmscriptenTouchEvent* e, void*) {
    const float cell = shownCell();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        swipeTouch(&g_swipe, static_cast<std::int32_t>(t.identifier), static_cast<float>(t.clientX),
                   static_cast<float>(t.clientY), cell, e->numTouches);
    }
    return EM_TRUE;
}

EM_BOOL onTouchMove(int, const EmscriptenTouchEvent* e, void*) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        char keys[64];
        const std::int32_t n =
            swipeMove(&g_swipe, static_cast<std::int32_t>(t.identifier), static_cast<float>(t.clientX),
                      static_cast<float>(t.clientY), keys, 64);
        for (std::int32_t k = 0; k < n; ++k) detail::pushKey(keys[k]);
    }
    return EM_TRUE;
}

// A lifted or cancelled finger. The browser counts a touch as a user gesture
// (the kind that may start sound or fullscreen) at its end, here.
EM_BOOL onTouchEnd(int, const EmscriptenTouchEvent* e, void*) {
    std::int32_t left = 0;
    for (int i = 0; i < e->numTouches; ++i) left += e->touches[i].isChanged ? 0 : 1;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged) swipeLift(&g_swipe, static_cast<std::int32_t>(t.identifier), left);
    }
    return EM_TRUE;
}

// On #play, or on the canvas alone on a page without it.
void listenForSwipes() {
    const char* area = webHasElement("play") ? "#play" : webHasElement("canvas") ? "#canvas" : nullptr;
    if (area == nullptr) return;
    emscripten_set_touchstart_callback(area, nullptr, EM_TRUE, onTouchStart);
    emscripten_set_touchmove_callback(area, nullptr, EM_TRUE, onTouchMove);
    emscripten_set_touchend_callback(area, nullptr, EM_TRUE, onTouchEnd);
    emscripten_set_touchcancel_callback(area, nullptr, EM_TRUE, onTouchEnd);
}

void playCue(Cue c) {
    webPlayCue(static_cast<int>(c));
}

void muteShown(bool muted) {
    webMuteShown(muted ? 1 : 0);
}

void startSound() {
    webSoundInit(kSoundRate);
    for (std::int32_t c = 0; c < kCueCount; ++c) {
        std::int32_t count = 0;
        const std::int16_t* samples = detail::cueSamples(static_cast<Cue>(c), &count);
        webCueSamples(c, samples, count);
    }
    detail::onMuteChange(muteShown);
    detail::playCuesWith(playCue);
    muteShown(soundMuted());
}

const Backend kWebBackend = {
    "web",     openCanvas,    showChangedParts,    setIcon,
    pageClock, yieldingSleep, detail::queuedKbhit, detail::queuedGetch,
};

}  // namespace

int runWindowed(int (*game)(void* arg), void* arg, const char* title) {
    if (title != nullptr) g_title = title;
    selectBackend(&kWebBackend);
    emscripten_set_keypress_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKeyPress);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKeyDown);
    listenForSwipes();
    startSound();
    return game(arg);
}

}  // namespace kit

// The page's sound switch: turns mute over, as the key M does.
extern "C" EMSCRIPTEN_KEEPALIVE void mazeToggleSound() {
    kit::setSoundMuted(!kit::soundMuted());
}
