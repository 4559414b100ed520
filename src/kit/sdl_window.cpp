// sdl_window.cpp -- the SDL2 backend (Linux): the window on the main thread, the game on its own thread
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(__unix__)
#include <dlfcn.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#define MAZECHASE_XLIB_HOOKS 1
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kit/backend.h"
#include "kit/control_keys.h"
#include "kit/game_thread.h"
#include "kit/host.h"
#include "kit/kit.h"
#include "kit/sound.h"
#include "kit/steer.h"
#include "kit/wayland_shm.h"
#include "kit/window_copy.h"
#include "kit/window_fit.h"
#include "kit/window_requests.h"
#include "kit/window_scale.h"

namespace kit {

namespace {

// The memory the display connection may need, held free while it opens.
constexpr std::size_t kDisplayReserve = std::size_t{2} << 20;

constexpr Uint32 kRefreshMs = 17;

const char* g_title = "mazechase";
Uint32 g_wakeEvent = 0;

void wakeMainThread() {
    SDL_Event e;
    SDL_zero(e);
    e.type = g_wakeEvent;
    SDL_PushEvent(&e);
}

// The game thread's requests, served by the main thread's loop.
void openFromGameThread(int w, int h) {
    detail::requestWindowOpen(w, h, wakeMainThread);
}
void iconFromGameThread(const std::uint32_t* pixels, int w, int h) {
    detail::requestWindowIcon(pixels, w, h, wakeMainThread);
}

// Says so in one line and returns true when the process has too few file
// descriptors left for the display's connections (a start under a low
// "ulimit -n"), which SDL reports only as the driver being unavailable.
bool saidOutOfDescriptors() {
#if defined(__unix__)
    int probes[3] = {-1, -1, -1};
    bool out = false;
    for (int& fd : probes) {
        fd = dup(2);
        out = out || (fd < 0 && errno == EMFILE);
    }
    for (int fd : probes) {
        if (fd >= 0) close(fd);
    }
    if (!out) return false;
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    std::fprintf(stderr,
                 "%s: too few file descriptors to open the game window (the limit is %lld; see ulimit -n)\n",
                 g_title, static_cast<long long>(limit.rlim_cur));
    return true;
#else
    return false;
#endif
}

[[noreturn]] void failNow(const char* what) {
    if (saidOutOfDescriptors()) {
        std::fflush(stderr);
        std::_Exit(1);
    }
    std::fprintf(stderr, "%s: cannot open the game window: %s (%s)\n", g_title, what, SDL_GetError());
    std::fflush(stderr);
    std::_Exit(1);
}

// ---- sound: the kit's mixer feeds the default audio device ----
//
// SDL calls the callback on its own audio thread; the game thread only
// queues cues (detail::openSoundDevice). No device, or one that fails or is
// unplugged: the game plays on silently, with one line on stderr at most.
// A device missing at the start is reported at the first key: a start that
// fails later (out of memory, no thread) keeps to its own one line.
SDL_AudioDeviceID g_audio = 0;
bool g_soundFailed = false;
char g_soundLine[512] = "";

void SDLCALL fillAudio(void*, Uint8* stream, int len) {
    detail::mixSound(reinterpret_cast<std::int16_t*>(stream), len / 2);
}

void soundFailed(const char* what) {
    if (g_soundFailed) return;
    g_soundFailed = true;
    std::snprintf(g_soundLine, sizeof g_soundLine, "%s: playing without sound: %s (%s)\n", g_title, what,
                  SDL_GetError());
}

void reportSound() {
    if (g_soundLine[0] == 0) return;
    std::fputs(g_soundLine, stderr);
    g_soundLine[0] = 0;
}

#if defined(__unix__)
// ALSA writes its own lines about a missing card before SDL reports the
// failure; the one line above says it. The library is looked up at run
// time, the copy that SDL's ALSA driver then loads.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}
void quietAlsa() {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
    if (set != nullptr) set(quietAlsaError);
}
#endif

void openSound() {
#if defined(__unix__)
    quietAlsa();
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return soundFailed("no audio driver");
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kSoundRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // about 11 ms from a cue to its sound
    want.callback = fillAudio;
    g_audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (g_audio == 0) return soundFailed("no audio device");
    detail::openSoundDevice();
    SDL_PauseAudioDevice(g_audio, 0);
}

#if MAZECHASE_XLIB_HOOKS
// ---- the X connection, seen through the libX11 that SDL's x11 driver uses ----
//
// Two things SDL leaves to Xlib's defaults go wrong for a game whose drawing
// runs on a thread of its own:
//   - A lost connection (the X server died) ends in Xlib's I/O error handler,
//     which calls exit(): the static destructors run on the main thread while
//     the game thread draws on. Our handler ends the process as a close does,
//     with one line and status 1.
//   - SDL opens the display once to probe it, closes it, and opens it again.
//     A server with no other client (a bare Xvfb) resets when that probe
//     closes, and the second open, racing the reset, fails on a busy machine:
//     "no display" although there is one. We hold a connection of our own
//     across SDL's start-up, so the server never sees its last client leave.
// The calls are looked up at run time (no X headers, no link to libX11 of
// our own); where libX11 cannot be loaded there is no X display to use.

//   - The window destroyed from outside (a tool, a window manager's kill)
//     with the server alive: SDL's next request on it is refused with
//     BadWindow, and Xlib's default error handler prints its text and calls
//     exit(). Our handler ends the process as a close does (status 0); any
//     other refusal ends it with one line and status 1.

using XDisplay = void;
using XIOErrorHandler = int (*)(XDisplay*);
// Xlib's XErrorEvent, as far as the handler reads it.
struct XError {
    int type;
    XDisplay* display;
    unsigned long resource;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};
using XErrorHandler = int (*)(XDisplay*, XError*);

struct Xlib {
    XDisplay* (*openDisplay)(const char* name) = nullptr;
    XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler handler) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler handler) = nullptr;
};

Xlib g_xlib;
char g_displayName[256] = "";
std::atomic<bool> g_displayLost{false};
std::atomic<unsigned long> g_gameWindow{0};  // the game window's X id once it exists

bool loadXlib() {
    if (g_xlib.openDisplay != nullptr) return true;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) return false;
    g_xlib.openDisplay = reinterpret_cast<XDisplay* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
    g_xlib.setIOErrorHandler =
        reinterpret_cast<XIOErrorHandler (*)(XIOErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
    g_xlib.setErrorHandler =
        reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
    return g_xlib.openDisplay != nullptr && g_xlib.setIOErrorHandler != nullptr &&
           g_xlib.setErrorHandler != nullptr;
}

// Xlib calls this on whichever thread found the connection gone; it must not
// return (Xlib would call exit). The game thread may be drawing: nothing is
// torn down, the process just ends.
int onDisplayLost(XDisplay*) {
    if (!g_displayLost.exchange(true)) {
        std::fprintf(stderr, "%s: the display connection was lost (display %s)\n", g_title,
                     g_displayName[0] != 0 ? g_displayName : "?");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // the first thread is ending the process
}

// Xlib calls this for a request the server refused. The game's own window
// gone (BadWindow 3, BadDrawable 9) means someone destroyed it: the end of a
// close. Nothing else is expected; it ends the game with one line.
int onRequestRefused(XDisplay*, XError* error) {
    if (error->errorCode == 3 || error->errorCode == 9) {
        // Another client's window that went away (a stale focus or drop
        // target) is none of the game's business.
        if (error->resource == g_gameWindow.load()) detail::exitProcessNow();
        return 0;
    }
    if (!g_displayLost.exchange(true)) {
        std::fprintf(stderr, "%s: the display refused a request (X error %d, request %d)\n", g_title,
                     error->errorCode, error->requestCode);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // the first thread is ending the process
}

void watchDisplayConnection() {
    if (!loadXlib()) return;
    g_xlib.setIOErrorHandler(onDisplayLost);
    g_xlib.setErrorHandler(onRequestRefused);
}

// True when name is a display on this machine whose socket exists (":0",
// "unix:0.0"): a failed open there is worth another try.
bool localSocketExists(const char* name) {
    const char* colon = std::strrchr(name, ':');
    if (colon == nullptr) return false;
    const std::string host(name, static_cast<std::size_t>(colon - name));
    if (!host.empty() && host != "unix") return false;
    std::string number;
    for (const char* p = colon + 1; *p >= '0' && *p <= '9'; ++p) number.push_back(*p);
    if (number.empty()) return false;
    struct stat st {};
    return stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Opens the connection that stays open for the life of the process. A server
// in the middle of a reset refuses for a moment: a local display whose socket
// is there is tried again for up to two seconds.
void holdDisplayOpen() {
    if (!loadXlib()) return;
    static XDisplay* held = nullptr;
    for (int attempt = 0; held == nullptr && attempt < 40; ++attempt) {
        held = g_xlib.openDisplay(nullptr);
        if (held == nullptr && !localSocketExists(g_displayName)) return;
        if (held == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
#endif

#if MAZECHASE_XLIB_HOOKS
// ---- the Wayland connection, seen through libwayland-client ----------------
//
// SDL up to 2.28 crashes (a null seat in its pointer set-up) in SDL_Init on a
// compositor that offers no seat, which a headless one (weston's headless
// backend) never does: before SDL sees the display we look at its globals
// ourselves, and use X instead or refuse with one line. When the compositor
// goes away SDL reports a quit, as for a close or SIGTERM: the display's
// error tells the two apart. As for Xlib, the calls are looked up at run time.

struct WlDisplay;
struct WlProxy;
struct WlInterface;
struct WlRegistryListener {
    void (*global)(void* data, WlProxy* registry, std::uint32_t name, const char* interface,
                   std::uint32_t version);
    void (*globalRemove)(void* data, WlProxy* registry, std::uint32_t name);
};

struct Wayland {
    WlDisplay* (*connect)(const char* name) = nullptr;
    void (*disconnect)(WlDisplay* display) = nullptr;
    int (*roundtrip)(WlDisplay* display) = nullptr;
    int (*getError)(WlDisplay* display) = nullptr;
    int (*getFd)(WlDisplay* display) = nullptr;
    WlProxy* (*marshalConstructor)(WlProxy* proxy, std::uint32_t opcode, const WlInterface* interface,
                                   ...) = nullptr;
    int (*addListener)(WlProxy* proxy, void (**implementation)(), void* data) = nullptr;
    void (*destroy)(WlProxy* proxy) = nullptr;
    const WlInterface* registryInterface = nullptr;
};

Wayland g_wl;
WlDisplay* g_wlDisplay = nullptr;  // SDL's connection, once the window is open

bool loadWayland() {
    if (g_wl.connect != nullptr) return true;
    void* lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) return false;
    Wayland wl;
    wl.connect = reinterpret_cast<WlDisplay* (*)(const char*)>(dlsym(lib, "wl_display_connect"));
    wl.disconnect = reinterpret_cast<void (*)(WlDisplay*)>(dlsym(lib, "wl_display_disconnect"));
    wl.roundtrip = reinterpret_cast<int (*)(WlDisplay*)>(dlsym(lib, "wl_display_roundtrip"));
    wl.getError = reinterpret_cast<int (*)(WlDisplay*)>(dlsym(lib, "wl_display_get_error"));
    wl.getFd = reinterpret_cast<int (*)(WlDisplay*)>(dlsym(lib, "wl_display_get_fd"));
    wl.marshalConstructor = reinterpret_cast<WlProxy* (*)(WlProxy*, std::uint32_t, const WlInterface*, ...)>(
        dlsym(lib, "wl_proxy_marshal_constructor"));
    wl.addListener =
        reinterpret_cast<int (*)(WlProxy*, void (**)(), void*)>(dlsym(lib, "wl_proxy_add_listener"));
    wl.destroy = reinterpret_cast<void (*)(WlProxy*)>(dlsym(lib, "wl_proxy_destroy"));
    wl.registryInterface = static_cast<const WlInterface*>(dlsym(lib, "wl_registry_interface"));
    if (wl.connect == nullptr || wl.disconnect == nullptr || wl.roundtrip == nullptr ||
        wl.getError == nullptr || wl.getFd == nullptr || wl.marshalConstructor == nullptr ||
        wl.addListener == nullptr || wl.destroy == nullptr || wl.registryInterface == nullptr)
        return false;
    g_wl = wl;
    return true;
}

// How many seats the compositor at WAYLAND_DISPLAY offers; -1 when there is
// no compositor to ask (or no libwayland-client).
int waylandSeats() {
    if (!loadWayland()) return -1;
    WlDisplay* display = g_wl.connect(nullptr);
    if (display == nullptr) return -1;
    constexpr std::uint32_t kGetRegistry = 1;  // wl_display.get_registry
    WlProxy* registry = g_wl.marshalConstructor(reinterpret_cast<WlProxy*>(display), kGetRegistry,
                                                g_wl.registryInterface, nullptr);
    int seats = 0;
    static const WlRegistryListener listener = {
        [](void* data, WlProxy*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, "wl_seat") == 0) ++*static_cast<int*>(data);
        },
        [](void*, WlProxy*, std::uint32_t) {},
    };
    const bool asked =
        registry != nullptr &&
        g_wl.addListener(registry, reinterpret_cast<void (**)()>(const_cast<WlRegistryListener*>(&listener)),
                         &seats) == 0 &&
        g_wl.roundtrip(display) >= 0;
    if (registry != nullptr) g_wl.destroy(registry);
    g_wl.disconnect(display);
    return asked ? seats : -1;
}

// True when SDL's Wayland connection has failed (the compositor is gone).
bool waylandLost() {
    return g_wlDisplay != nullptr && g_wl.getError != nullptr && g_wl.getError(g_wlDisplay) != 0;
}

// Ends the process as a lost X display does: one line, status 1, from
// whichever thread sees it first.
[[noreturn]] void waylandGone() {
    if (!g_displayLost.exchange(true)) {
        std::fprintf(stderr, "%s: the display connection was lost (Wayland display %s)\n", g_title,
                     SDL_getenv("WAYLAND_DISPLAY") != nullptr ? SDL_getenv("WAYLAND_DISPLAY") : "wayland-0");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // the first thread is ending the process
}

// A connection of our own to the compositor, watched by a thread of its own
// for its end. SDL 2.26 waits for the compositor in some calls (a new
// window waits for its first configure) in a loop that never gives up once
// the connection is gone; the watch ends the process there too. It reads
// nothing: poll asks for no events, so only a hang-up or an error wakes it.
void watchWaylandConnection() {
    if (!loadWayland()) return;
    WlDisplay* display = g_wl.connect(nullptr);
    if (display == nullptr) waylandGone();
    const int fd = g_wl.getFd(display);
    std::thread([fd] {
        pollfd p{fd, 0, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        waylandGone();
    }).detach();
}

void noteWaylandDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND &&
        loadWayland())
        g_wlDisplay = reinterpret_cast<WlDisplay*>(info.info.wl.display);
}
#endif

// True when SDL_VIDEODRIVER names the driver (it may hold a comma list).
bool driverRequested(const char* driver) {
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (wanted == nullptr) return false;
    const std::size_t n = std::strlen(driver);
    for (const char* p = wanted; *p != 0;) {
        const char* end = std::strchr(p, ',');
        const std::size_t len = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (len == n && SDL_strncasecmp(p, driver, n) == 0) return true;
        if (end == nullptr) break;
        p = end + 1;
    }
    return false;
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    WaylandShm* shm = nullptr;  // on Wayland: the picture in shared memory, in place of the renderer
    int w = 0;                  // the frame's size: the surface's and the texture's
    int h = 0;
    std::uint32_t shownVersion = 0;
    bool stale = true;  // the screen needs drawing whatever the surface holds
    Uint32 lastRefresh = 0;
    int texW = 0;  // the texture's size: the picture's, in window pixels
    int texH = 0;
    PixelOrder order = PixelOrder::kFrameOrder;  // the texture's pixel order
    std::vector<std::uint32_t> frame;            // the frame as the refresh last took it
    bool frameCopied = false;                    // frame holds the surface (else all of it is copied)
    FrameScale scale;                            // the filter for the picture's size
    FitRect drawn{0, 0, 0, 0};                   // where the last refresh drew the frame
    bool scaleTold = false;                      // a --scale that does not fit has been told
    int fittedFrame = 0;  // the window manager's frame (sum of its sides) at the last fit
    Uint32 fitUntil = 0;  // until then, a frame that the window manager adds later refits
};

// The sum of the four sides of the window manager's frame; 0 when unknown.
int frameSides(const Window* win) {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(win->window, &top, &left, &bottom, &right) != 0) return 0;
    return top + left + bottom + right;
}

// The window's size in real pixels, the renderer's output or the shared
// memory's; false when SDL cannot tell or it is empty.
bool outputSize(const Window* win, int* w, int* h) {
    if (win->renderer == nullptr) {
        SDL_GetWindowSizeInPixels(win->window, w, h);
        return *w > 0 && *h > 0;
    }
    return SDL_GetRendererOutputSize(win->renderer, w, h) == 0 && *w > 0 && *h > 0;
}

// Real pixels per window coordinate: above 1 on a HiDPI display whose
// driver counts the window in points.
double pixelRatio(const Window* win) {
    int ww = 0;
    int wh = 0;
    int pw = 0;
    int ph = 0;
    SDL_GetWindowSize(win->window, &ww, &wh);
    if (!outputSize(win, &pw, &ph) || ww <= 0) return 1.0;
    return static_cast<double>(pw) / ww;
}

// Sizes the window for its display's usable area (the desktop less its
// panels, less the window's own frame once the window manager has drawn it)
// and centres it there: the asked scale when it fits, else the largest whole
// scale that fits, else the largest size that does. Sizes are chosen in real
// pixels and handed to SDL in window coordinates.
void fitToDesktop(Window* win) {
    int display = SDL_GetWindowDisplayIndex(win->window);
    if (display < 0) display = 0;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(win->window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const int areaW = usable.w - left - right;
    const int areaH = usable.h - top - bottom;
    if (areaW <= 0 || areaH <= 0) return;
    const double ratio = pixelRatio(win);
    const auto roomW = static_cast<std::int32_t>(areaW * ratio);
    const auto roomH = static_cast<std::int32_t>(areaH * ratio);
    const FitRect px = startSize(win->w, win->h, roomW, roomH, windowOptions()->scale);
    char line[256];
    if (!win->scaleTold &&
        scaleMissLine(line, sizeof line, win->w, win->h, roomW, roomH, windowOptions()->scale)) {
        std::fprintf(stderr, "%s: %s", g_title, line);
        std::fflush(stderr);
        win->scaleTold = true;
    }
    const int w = std::clamp(static_cast<int>(px.w / ratio + 0.5), 1, areaW);
    const int h = std::clamp(static_cast<int>(px.h / ratio + 0.5), 1, areaH);
    SDL_SetWindowSize(win->window, w, h);
    SDL_SetWindowPosition(win->window, usable.x + left + (areaW - w) / 2, usable.y + top + (areaH - h) / 2);
    win->fittedFrame = top + left + bottom + right;
}

// The window manager tells the size of its frame (title bar, borders) only
// after the window is shown: when it comes, or changes, within the first
// seconds, fit again inside it. Later the player's own sizing stands.
constexpr Uint32 kFrameWaitMs = 3000;
void refitForFrame(Window* win) {
    if (win->fitUntil == 0) return;
    if (static_cast<Sint32>(SDL_GetTicks() - win->fitUntil) >= 0 ||
        (SDL_GetWindowFlags(win->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) {
        win->fitUntil = 0;
        return;
    }
    if (frameSides(win) != win->fittedFrame) fitToDesktop(win);
}

// Makes the texture hold the picture at w x h window pixels, in the pixel
// order of the window (so that the software renderer's copy is a plain one).
// False when SDL cannot make it.
bool sizeTexture(Window* win, int w, int h) {
    if (win->texture != nullptr && win->texW == w && win->texH == h) return true;
    if (win->texture != nullptr) SDL_DestroyTexture(win->texture);
    const Uint32 windowFormat = SDL_GetWindowPixelFormat(win->window);
    const bool rgb = windowFormat == SDL_PIXELFORMAT_RGB888 || windowFormat == SDL_PIXELFORMAT_ARGB8888;
    win->order = rgb ? PixelOrder::kSwapRedBlue : PixelOrder::kFrameOrder;
    // 0x00BBGGRR pixels are, in memory order, R, G, B and an unused byte.
    win->texture = SDL_CreateTexture(win->renderer, rgb ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_XBGR8888,
                                     SDL_TEXTUREACCESS_STREAMING, w, h);
    win->texW = win->texture != nullptr ? w : 0;
    win->texH = win->texture != nullptr ? h : 0;
    if (win->texture == nullptr) return false;
    SDL_SetTextureScaleMode(win->texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(win->texture, SDL_BLENDMODE_NONE);
    return true;
}

// The shared memory presenter for a window on SDL's Wayland driver; nullptr
// on any other driver or where it cannot be had.
WaylandShm* openShm(SDL_Window* window) {
    if (SDL_strcasecmp(SDL_GetCurrentVideoDriver(), "wayland") != 0) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    return openWaylandShm(info.info.wl.display, info.info.wl.surface);
}

// SDL's X11 driver waits for the window to be mapped with no limit, and a
// window manager that takes the window and never maps it (one caught between
// starting and managing, or a broken one) would keep the game waiting for
// good with no window and no word. Past kShowLimitMs the start fails with its
// one line instead. Without a timer (no thread for it) the wait is as before.
constexpr Uint32 kShowLimitMs = 15000;
std::atomic<bool> g_showing{false};

// The timer's side: whichever side clears g_showing first has the outcome.
Uint32 showTookTooLong(Uint32 /*interval*/, void* /*unused*/) {
    if (!g_showing.exchange(false)) return 0;
    std::fprintf(stderr, "%s: cannot open the game window: the window manager did not show it within %u s\n",
                 g_title, static_cast<unsigned>(kShowLimitMs / 1000));
    std::fflush(stderr);
    std::_Exit(1);
}

// SDL_ShowWindow, failing the start when the window is not shown within
// kShowLimitMs.
void showWithinLimit(SDL_Window* window) {
    g_showing.store(true);
    const SDL_TimerID limit = SDL_AddTimer(kShowLimitMs, showTookTooLong, nullptr);
    SDL_ShowWindow(window);
    if (!g_showing.exchange(false)) {
        // Shown just as the limit passed: the timer is ending the process.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (limit != 0) SDL_RemoveTimer(limit);
}

void openWindow(Window* win, int w, int h) {
    win->w = w;
    win->h = h;
    // Opened hidden at the frame's size, then sized for the screen and shown.
    // It can be resized and maximised; the frame keeps its size and is drawn
    // scaled into whatever client area the window has. On a HiDPI display
    // the drawing is in real pixels.
    win->window = SDL_CreateWindow(g_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (win->window == nullptr) failNow("no window");
#if MAZECHASE_XLIB_HOOKS
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win->window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        g_gameWindow = static_cast<unsigned long>(info.info.x11.window);
    }
#endif
    SDL_SetWindowMinimumSize(win->window, std::max(1, w / 4), std::max(1, h / 4));
    // The picture is one copy per refresh: the software renderer does that
    // with a plain blit (a scaled one when the window is not at 1x), where a
    // GL context (often a software one on a headless or remote X server)
    // would keep this thread busy for tens of milliseconds, during which a
    // close or a key waits.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL's Wayland driver has no such surface (its software renderer draws
    // through GL): there the picture goes to the compositor in shared memory.
    win->shm = openShm(win->window);
    if (win->shm == nullptr) {
        win->renderer = SDL_CreateRenderer(win->window, -1, SDL_RENDERER_SOFTWARE);
        if (win->renderer == nullptr) win->renderer = SDL_CreateRenderer(win->window, -1, 0);
        if (win->renderer == nullptr) failNow("no renderer");
    }
    win->frame.assign(static_cast<std::size_t>(w) * h, 0);
    if (win->shm == nullptr && !sizeTexture(win, w, h)) failNow("no texture");
    fitToDesktop(win);
    showWithinLimit(win->window);
    win->fitUntil = SDL_GetTicks() + kFrameWaitMs;
    if (win->fitUntil == 0) win->fitUntil = 1;
    refitForFrame(win);
    if (windowOptions()->fullscreen != 0) SDL_SetWindowFullscreen(win->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_StartTextInput();
#if MAZECHASE_XLIB_HOOKS
    if (SDL_strcasecmp(SDL_GetCurrentVideoDriver(), "x11") == 0) watchDisplayConnection();
    if (SDL_strcasecmp(SDL_GetCurrentVideoDriver(), "wayland") == 0) noteWaylandDisplay(win->window);
#endif
    // Once the window is there: a start that fails says so in its one line,
    // whatever the sound would have said.
    openSound();
}

// F11 and Alt+Enter: desktop fullscreen on, or back to the window as it was.
void toggleFullscreen(Window* win) {
    const Uint32 flags = SDL_GetWindowFlags(win->window);
    const bool full = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(win->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    win->stale = true;
}

// True when a refresh can draw and push only the parts that changed: the
// renderer draws straight into the window's own surface (the software
// renderer, one output pixel per window pixel). Otherwise every refresh that
// shows a change presents the whole picture, which the renderer's device
// draws from the texture.
bool pushesParts(Window* win, int outW, int outH) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(win->renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0)
        return false;
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(win->window, &windowW, &windowH);
    return windowW == outW && windowH == outH;
}

// Draws the part p of the picture (picture coordinates) into the texture
// from the frame's copy.
void scaleIntoTexture(Window* win, const FitRect& p) {
    const SDL_Rect rect{p.x, p.y, p.w, p.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(win->texture, &rect, &pixels, &pitch) != 0) return;
    scaleFramePart(win->scale, win->frame.data(), win->w, p, static_cast<std::uint32_t*>(pixels), pitch / 4,
                   win->order, 0);
    SDL_UnlockTexture(win->texture);
}

// Brings a free shared memory buffer up to date (what it lacks: black bars
// beside the picture, the picture scaled from the frame's copy) and commits
// it with the changed parts as damage; with no buffer free, or the last
// commit not yet shown, the change waits for a later refresh.
void presentOnShm(Window* win) {
    // The unused byte is set: a compositor may keep it in its output, where
    // 0 reads as transparent (weston's screenshots do).
    constexpr std::uint32_t kOpaque = 0xFF000000u;
    ShmCanvas c;
    if (!waylandShmBegin(win->shm, &c)) return;
    const FitRect r = win->drawn;
    const FitRect whole{0, 0, c.w, c.h};
    const PartList& lacks = *c.lacks;
    for (std::int32_t i = 0; i < (lacks.all != 0 ? 1 : lacks.count); ++i) {
        const FitRect& p = lacks.all != 0 ? whole : lacks.parts[i];
        for (int y = p.y; y < p.y + p.h; ++y) {
            std::uint32_t* row = c.pixels + static_cast<std::size_t>(y) * c.stride;
            const bool inside = y >= r.y && y < r.y + r.h;
            const int left = inside ? std::clamp(r.x, p.x, p.x + p.w) : p.x + p.w;
            const int right = inside ? std::clamp(r.x + r.w, left, p.x + p.w) : p.x + p.w;
            std::fill(row + p.x, row + left, kOpaque);
            std::fill(row + right, row + p.x + p.w, kOpaque);
        }
        const int x0 = std::max(p.x, r.x);
        const int y0 = std::max(p.y, r.y);
        const int x1 = std::min(p.x + p.w, r.x + r.w);
        const int y1 = std::min(p.y + p.h, r.y + r.h);
        if (x0 < x1 && y0 < y1)
            scaleFramePart(win->scale, win->frame.data(), win->w,
                           FitRect{x0 - r.x, y0 - r.y, x1 - x0, y1 - y0},
                           c.pixels + static_cast<std::size_t>(y0) * c.stride + x0, c.stride,
                           PixelOrder::kSwapRedBlue, kOpaque);
    }
    waylandShmCommit(win->shm);
}

// The refresh on shared memory: the changed parts of the frame (the whole
// window when it needs drawing anew) become what every buffer lacks, then
// a buffer is presented.
void showOnShm(Window* win, const RECT* parts, int count, bool moved, int outW, int outH) {
    if (!sizeWaylandShm(win->shm, outW, outH)) return;
    const FitRect& r = win->drawn;
    makeFrameScale(&win->scale, win->w, win->h, r.w, r.h);
    if (win->stale || moved) {
        waylandShmChangedAll(win->shm);
    } else {
        for (int i = 0; i < count; ++i) {
            const FitRect p = windowPartOf(parts[i], win->w, win->h, r.w, r.h);
            if (p.w > 0 && p.h > 0) waylandShmChanged(win->shm, FitRect{r.x + p.x, r.y + p.y, p.w, p.h});
        }
    }
    win->stale = false;
    presentOnShm(win);
}

// Shows the window surface as it stands. The parts of it changed since the
// last refresh are copied into the frame's copy under the surface lock;
// outside it they are scaled into the picture and pushed to the window, so
// the game thread never waits for the display. The picture fills the client
// area with its aspect kept, black bars beside it, scaled by the sharp
// filter (window_scale.h): exact blocks at a whole scale, an even look at
// any other, smooth below 1x. Each changed part costs its own window pixels
// (with the one pixel the filter reaches round it) at every scale; nothing
// changed, nothing is drawn. A window that needs drawing anew (shown,
// exposed, resized, fullscreen) gets the whole window.
void refresh(Window* win) {
    const IMAGE* surface = windowSurface();
    if (surface == nullptr) return;
    const std::uint32_t version = detail::surfaceVersion();
    if (!win->stale && version == win->shownVersion) {
        if (win->shm != nullptr) presentOnShm(win);  // a change that waited for a free buffer
        return;
    }
    constexpr int kMaxParts = 64;
    RECT parts[kMaxParts];
    const int count = copyChangedParts(surface, win->frame.data(), win->w, win->h, PixelOrder::kFrameOrder,
                                       !win->frameCopied, parts, kMaxParts, &win->shownVersion);
    win->frameCopied = true;
    if (count == 0 && !win->stale) return;
    int outW = 0;
    int outH = 0;
    if (!outputSize(win, &outW, &outH)) return;
    const FitRect r = frameRect(win->w, win->h, outW, outH);
    const bool moved =
        r.x != win->drawn.x || r.y != win->drawn.y || r.w != win->drawn.w || r.h != win->drawn.h;
    win->drawn = r;
    if (win->shm != nullptr) {
        showOnShm(win, parts, count, moved, outW, outH);
        return;
    }
    if (!sizeTexture(win, r.w, r.h)) return;
    makeFrameScale(&win->scale, win->w, win->h, r.w, r.h);
    if (!win->stale && !moved && pushesParts(win, outW, outH)) {
        SDL_Rect shown[kMaxParts];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const FitRect p = windowPartOf(parts[i], win->w, win->h, r.w, r.h);
            if (p.w <= 0 || p.h <= 0) continue;
            scaleIntoTexture(win, p);
            const SDL_Rect from{p.x, p.y, p.w, p.h};
            shown[n] = SDL_Rect{r.x + p.x, r.y + p.y, p.w, p.h};
            SDL_RenderCopy(win->renderer, win->texture, &from, &shown[n]);
            ++n;
        }
        if (n == 0) return;
        SDL_RenderFlush(win->renderer);
        SDL_UpdateWindowSurfaceRects(win->window, shown, n);
        return;
    }
    if (win->stale || moved) {
        scaleIntoTexture(win, FitRect{0, 0, r.w, r.h});
    } else {
        for (int i = 0; i < count; ++i) {
            const FitRect p = windowPartOf(parts[i], win->w, win->h, r.w, r.h);
            if (p.w > 0 && p.h > 0) scaleIntoTexture(win, p);
        }
    }
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(win->renderer, 0, 0, 0, 255);
    SDL_RenderClear(win->renderer);
    SDL_RenderCopy(win->renderer, win->texture, nullptr, &dst);
    SDL_RenderPresent(win->renderer);
    win->stale = false;
}

// ---- steering: the keys by their place, the gamepads ----------------------------

// A key press and the text it types, paired so that one press is one code.
steer::KeyPairing g_keys{};

// The direction letter of the key's place (see steer.h), 0 for a key that
// does not steer; *typesText 1 where a text input may follow (the letter
// keys' places). Scancodes name the key's place, whatever the layout.
int steeringPlace(const SDL_Keysym& key, int* typesText) {
    *typesText = 0;
    const bool numLock = (key.mod & KMOD_NUM) != 0;
    switch (key.scancode) {
        case SDL_SCANCODE_UP:
            return 'w';
        case SDL_SCANCODE_RIGHT:
            return 'd';
        case SDL_SCANCODE_DOWN:
            return 's';
        case SDL_SCANCODE_LEFT:
            return 'a';
        default:
            break;
    }
    // The keypad's arrows type no text with NumLock off; should SDL's idea
    // of NumLock be wrong, the digit they type is still their one code.
    *typesText = 1;
    switch (key.scancode) {
        case SDL_SCANCODE_KP_8:
            return numLock ? 0 : 'w';
        case SDL_SCANCODE_KP_6:
            return numLock ? 0 : 'd';
        case SDL_SCANCODE_KP_2:
            return numLock ? 0 : 's';
        case SDL_SCANCODE_KP_4:
            return numLock ? 0 : 'a';
        case SDL_SCANCODE_W:
            return 'w';
        case SDL_SCANCODE_D:
            return 'd';
        case SDL_SCANCODE_S:
            return 's';
        case SDL_SCANCODE_A:
            return 'a';
        default:
            *typesText = 0;
            return 0;
    }
}

// The gamepads, through SDL's game controller API (its mapping database
// knows the common pads). Each open pad's D-pad and left stick are kept as
// its events bring them, so that a tap between two turns of the loop still
// counts; a pad plugged in is opened, one pulled out closed, silently.
constexpr int kMaxPads = 8;
struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    steer::PadReading reading;
};
struct Pads {
    bool on = false;
    bool complained = false;
    int count = 0;
    Pad pad[kMaxPads] = {};
    steer::PadState state{};
};
Pads g_pads;

// The one line the pads may ever print.
void padTrouble(const char* what) {
    if (g_pads.complained) return;
    g_pads.complained = true;
    std::fprintf(stderr, "%s: %s (%s); the keyboard steers\n", g_title, what, SDL_GetError());
    std::fflush(stderr);
}

void startPads() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        padTrouble("gamepads cannot be used");
        return;
    }
    g_pads.on = true;
}

// The pads read as one, handed on: a push (or its repeat) becomes its code.
// Without the window's focus (SDL then drops pushes too), or when it has
// just gone (away), nothing is typed.
void padsChanged(bool away = false) {
    if (!g_pads.on) return;
    steer::PadReading all{};
    for (int i = 0; i < g_pads.count; ++i) steer::mergeReading(&all, &g_pads.pad[i].reading);
    if (away || SDL_GetKeyboardFocus() == nullptr) {
        steer::padAway(&g_pads.state, &all);
        return;
    }
    const int code = steer::padUpdate(&g_pads.state, &all, static_cast<std::int32_t>(SDL_GetTicks()));
    if (code != 0) detail::pushKey(code);
}

Pad* findPad(SDL_JoystickID id) {
    for (int i = 0; i < g_pads.count; ++i)
        if (g_pads.pad[i].id == id) return &g_pads.pad[i];
    return nullptr;
}

void openPad(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        // A pad pulled out again before its arrival was handled is no trouble.
        if (deviceIndex < SDL_NumJoysticks() && SDL_IsGameController(deviceIndex))
            padTrouble("a gamepad could not be opened");
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (findPad(id) != nullptr || g_pads.count == kMaxPads) {
        SDL_GameControllerClose(controller);  // open already (or no room): SDL counts the opens
        return;
    }
    Pad& pad = g_pads.pad[g_pads.count++];
    pad.controller = controller;
    pad.id = id;
    pad.reading = steer::PadReading{
        SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_UP),
        SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
        SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
        SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
        SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX),
        SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY),
    };
}

void closePad(SDL_JoystickID id) {
    Pad* pad = findPad(id);
    if (pad == nullptr) return;
    SDL_GameControllerClose(pad->controller);
    *pad = g_pads.pad[--g_pads.count];
}

// Handles e when it is a gamepad's event; false for any other.
bool handlePadEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            openPad(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            closePad(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = findPad(e.cbutton.which);
            if (pad == nullptr) return true;
            const std::int32_t down = e.cbutton.state == SDL_PRESSED ? 1 : 0;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    pad->reading.up = down;
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    pad->reading.right = down;
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    pad->reading.down = down;
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    pad->reading.left = down;
                    break;
                default:
                    return true;
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = findPad(e.caxis.which);
            if (pad == nullptr) return true;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                pad->reading.x = e.caxis.value;
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                pad->reading.y = e.caxis.value;
            } else {
                return true;
            }
            break;
        }
        default:
            return false;
    }
    padsChanged();
    return true;
}

// How long the loop may wait before a held push repeats; -1 for as long as it likes.
int padsWaitMs() {
    return g_pads.on ? steer::padWaitMs(&g_pads.state, static_cast<std::int32_t>(SDL_GetTicks())) : -1;
}

void handleEvent(Window* win, const SDL_Event& e) {
    if (handlePadEvent(e)) return;
    switch (e.type) {
        case SDL_QUIT:
#if MAZECHASE_XLIB_HOOKS
            if (waylandLost()) waylandGone();
#endif
            detail::exitProcessNow();
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) detail::exitProcessNow();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                win->stale = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) padsChanged(true);  // a held push stops
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            win->stale = true;
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (e.adevice.iscapture == 0 && e.adevice.which == g_audio) {
                soundFailed("the audio device is gone");
                reportSound();
            }
            break;
        case SDL_TEXTINPUT:
            reportSound();
            steer::textTyped(&g_keys, e.text.text, detail::pushKey);
            break;
        case SDL_KEYDOWN:
            reportSound();
            // F11 and Alt+Enter belong to the window, never to the game.
            if (e.key.keysym.sym == SDLK_F11 ||
                ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                 (e.key.keysym.mod & KMOD_ALT) != 0)) {
                if (e.key.repeat == 0 && win->window != nullptr) toggleFullscreen(win);
                break;
            }
            {
                int typesText = 0;
                const int place = steeringPlace(e.key.keysym, &typesText);
                steer::keyDown(&g_keys, place, typesText, detail::pushKey);
                if (place != 0) break;
            }
            // Keys that type a control character in a console; text input
            // brings all the others.
            for (const ControlKey& k : kControlKeys) {
                const SDL_Keycode sym = SDL_GetKeyFromName(k.sdlName);
                if (sym == SDLK_UNKNOWN || sym != e.key.keysym.sym) continue;
                detail::pushKey(k.code);
                break;
            }
            break;
        default:
            break;
    }
}

// The window opens on the main thread when the game asks for it; frames are
// shown by the main thread's refresh, which polls the surface, so a present
// has nothing to do; time, sleep and keys are the system's.
const Backend kSdlBackend = {
    "sdl",
    openFromGameThread,
    nullptr,
    iconFromGameThread,
    detail::systemClock,
    detail::systemSleep,
    detail::queuedKbhit,
    detail::queuedGetch,
};

}  // namespace

int runWindowed(int (*game)(void* arg), void* arg, const char* title) {
    if (title != nullptr) g_title = title;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
        if (SDL_getenv("DISPLAY") == nullptr) {
            std::fprintf(stderr, "%s: no display to open the game window on (DISPLAY is not set)\n", g_title);
            return 1;
        }
        // Only X is there: trying the other drivers would print their own
        // complaints or fall back to one that shows nothing.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    // Xlib aborts the process when memory runs out in the middle of a reply,
    // so the display is opened only with room to spare: a reserve is taken
    // and given back just before, and without it the start fails cleanly.
    void* reserve = std::malloc(kDisplayReserve);
    if (reserve == nullptr) {
        std::fprintf(stderr, "%s: out of memory\n", g_title);
        return 1;
    }
    std::memset(reserve, 1, kDisplayReserve);
    std::free(reserve);
#if MAZECHASE_XLIB_HOOKS
    // Wayland is tried when asked for, or when it is the only display.
    SDL_version linked;
    SDL_GetVersion(&linked);
    const bool seatless = SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) < SDL_VERSIONNUM(2, 30, 0);
    if (seatless && SDL_getenv("WAYLAND_DISPLAY") != nullptr &&
        (driverRequested("wayland") ||
         (SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("DISPLAY") == nullptr)) &&
        waylandSeats() == 0) {
        const char* name = SDL_getenv("WAYLAND_DISPLAY");
        if (SDL_getenv("DISPLAY") == nullptr) {
            std::fprintf(
                stderr,
                "%s: no display to open the game window on (the Wayland display %s offers no seat: no "
                "keyboard to play with)\n",
                g_title, name);
            return 1;
        }
        std::fprintf(
            stderr,
            "%s: the Wayland display %s offers no seat (no keyboard to play with); using X display %s\n",
            g_title, name, SDL_getenv("DISPLAY"));
        std::fflush(stderr);
        SDL_setenv("SDL_VIDEODRIVER", "x11", 1);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool x11 = (hint != nullptr && SDL_strcasecmp(hint, "x11") == 0) || driverRequested("x11");
    if (x11 && SDL_getenv("DISPLAY") != nullptr) {
        SDL_strlcpy(g_displayName, SDL_getenv("DISPLAY"), sizeof g_displayName);
        watchDisplayConnection();
        holdDisplayOpen();
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (saidOutOfDescriptors()) return 1;
        std::fprintf(stderr, "%s: no display to open the game window on (%s)\n", g_title, SDL_GetError());
        return 1;
    }
    // Without a display SDL falls back to drivers that show nothing and take
    // no keys; they count as a display only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr ||
        ((SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0) &&
         !driverRequested(driver))) {
        std::fprintf(stderr, "%s: no display to open the game window on (only the %s video driver)\n",
                     g_title, driver != nullptr ? driver : "no");
        SDL_Quit();
        return 1;
    }
#if MAZECHASE_XLIB_HOOKS
    // SDL may have put in a handler of its own while it started.
    if (SDL_strcasecmp(driver, "x11") == 0) watchDisplayConnection();
    if (SDL_strcasecmp(driver, "wayland") == 0) watchWaylandConnection();
#endif
    startPads();
    g_wakeEvent = SDL_RegisterEvents(1);
    selectBackend(&kSdlBackend);

    std::thread gameThread;
    if (!detail::startGameThread(&gameThread, game, arg, g_title, wakeMainThread)) {
        selectBackend(nullptr);
        SDL_Quit();
        return 1;
    }

    Window win;
    const detail::WindowServer server = {
        &win,
        [](void* ctx, int w, int h) { openWindow(static_cast<Window*>(ctx), w, h); },
        [](void* ctx) { return static_cast<Window*>(ctx)->window != nullptr; },
        [](void* ctx, const std::uint32_t* argb, int w, int h) {
            // SDL copies the pixels it is given; the icon is 0xAARRGGBB.
            SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), w, h, 32,
                                                                   w * 4, SDL_PIXELFORMAT_ARGB8888);
            if (icon == nullptr) return;
            SDL_SetWindowIcon(static_cast<Window*>(ctx)->window, icon);
            SDL_FreeSurface(icon);
        },
    };
    for (;;) {
        int timeout = 100;
        if (win.window != nullptr) {
            const Uint32 since = SDL_GetTicks() - win.lastRefresh;
            timeout = since >= kRefreshMs ? 0 : static_cast<int>(kRefreshMs - since);
        }
        const int padWait = padsWaitMs();
        if (padWait >= 0 && padWait < timeout) timeout = padWait;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeout) != 0) {
            handleEvent(&win, e);
            while (SDL_PollEvent(&e) != 0) handleEvent(&win, e);
        }
        steer::eventsDone(&g_keys, detail::pushKey);
        padsChanged();
        detail::serveWindowRequests(server);
        if (detail::gameFinished()) break;
        if (win.window != nullptr) refitForFrame(&win);
        if (win.window != nullptr && SDL_GetTicks() - win.lastRefresh >= kRefreshMs) {
            win.lastRefresh = SDL_GetTicks();
            refresh(&win);
        }
    }
    gameThread.join();
    selectBackend(nullptr);
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    SDL_Quit();
    return detail::gameResult();
}

}  // namespace kit
