// win32_window.cpp -- the Windows backend: the window's message loop on the main thread, the game on its own
//
// The window is a plain Win32 window that opens at the largest whole scale of
// the frame fitting the desktop (or the scale asked for), can be resized,
// maximised and made fullscreen (F11, Alt+Enter), and always shows the frame
// with its aspect kept; a 32-bit DIB section of the frame's size holds what it
// shows. The refresh copies the surface's changed rectangles into the DIB
// under the surface lock at most every 17 ms and draws them on the window
// outside the lock, scaled by the sharp filter into a second DIB of the
// picture's size, of which only the window pixels they reach are drawn;
// WM_PAINT draws the whole picture. Typed characters
// (WM_CHAR) go into the key queue, the arrows and the keys at the W/A/S/D
// places as the direction letters, and so do XInput's pads (steer.h); a
// close ends the process at once. The
// timer resolution is raised to 1 ms for the life of the process, so that a
// 10 ms sleep lasts 10 ms, and the clock counts milliseconds exactly (the
// performance counter).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kit/backend.h"
#include "kit/game_thread.h"
#include "kit/host.h"
#include "kit/kit.h"
#include "kit/sound.h"
#include "kit/steer.h"
#include "kit/window_copy.h"
#include "kit/window_fit.h"
#include "kit/window_requests.h"
#include "kit/window_scale.h"

// After the kit's headers: windows.h defines macros (OPAQUE, SRCCOPY, ...)
// that share names with the kit's constants.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The timer calls; this header needs windows.h before it.
#include <mmsystem.h>
// XInput's records only: the DLL is loaded at run time (no import).
#include <xinput.h>

namespace kit {

namespace {

constexpr DWORD kRefreshMs = 17;
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT_PTR kRefreshTimer = 1;
const char* const kClassName = "mazechase-window";

const char* g_title = "mazechase";
DWORD g_mainThread = 0;

// The performance counter at start-up and its ticks per second.
LARGE_INTEGER startCounter() {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c;
}
const LARGE_INTEGER g_start = startCounter();

std::int32_t win32Clock() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const LONGLONG ticks = now.QuadPart - g_start.QuadPart;
    const LONGLONG ms = ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

void win32Sleep(std::int32_t ms) {
    ::Sleep(static_cast<DWORD>(ms));
}

void wakeMainThread() {
    PostThreadMessageA(g_mainThread, kWakeMessage, 0, 0);
}

// The game thread's requests, served by the main thread's loop.
void openFromGameThread(int w, int h) {
    detail::requestWindowOpen(w, h, wakeMainThread);
}
void iconFromGameThread(const std::uint32_t* pixels, int w, int h) {
    detail::requestWindowIcon(pixels, w, h, wakeMainThread);
}

[[noreturn]] void failNow(const char* what) {
    std::fprintf(stderr, "%s: cannot open the game window: %s (error %lu)\n", g_title, what,
                 static_cast<unsigned long>(GetLastError()));
    std::fflush(stderr);
    std::_Exit(1);
}

struct Window {
    HWND hwnd = nullptr;
    HDC memory = nullptr;  // holds the DIB section
    HBITMAP dib = nullptr;
    std::uint32_t* bits = nullptr;  // top-down rows of B, G, R, unused bytes
    int w = 0;
    int h = 0;
    std::uint32_t shownVersion = 0;
    bool stale = true;          // the window needs the whole frame drawn anew
    bool dibStale = true;       // the DIB needs every pixel whatever the surface's marks say
    FitRect drawn{0, 0, 0, 0};  // where the frame is drawn in the client area
    // The picture as the window shows it: the frame scaled to drawn's size
    // by the sharp filter (window_scale.h), in a DIB section of that size.
    HDC pictureMemory = nullptr;
    HBITMAP pictureDib = nullptr;
    std::uint32_t* picture = nullptr;
    int pictureW = 0;
    int pictureH = 0;
    FrameScale scale;
    bool fullscreen = false;
    WINDOWPLACEMENT placement{};  // the window's place before fullscreen
    DWORD lastRefresh = 0;        // timeGetTime of the last refresh (1 ms steps under timeBeginPeriod(1))
};
Window g_win;

// The changed rectangles one refresh takes at most (more are merged by the kit).
constexpr int kMaxParts = 64;

// Copies the surface's changed parts into the DIB (copyChangedParts takes
// the surface lock; 0x00BBGGRR becomes the DIB's 0x00RRGGBB) and notes them
// in parts, in frame pixels; the whole surface when the DIB is stale.
// Returns how many.
int copySurface(Window* win, ::RECT* parts) {
    const IMAGE* surface = windowSurface();
    if (surface == nullptr || win->bits == nullptr) return 0;
    if (!win->dibStale && detail::surfaceVersion() == win->shownVersion) return 0;
    static kit::RECT taken[kMaxParts];
    const int count = copyChangedParts(surface, win->bits, win->w, win->h, PixelOrder::kSwapRedBlue,
                                       win->dibStale, taken, kMaxParts, &win->shownVersion);
    for (int i = 0; i < count; ++i) {
        parts[i] = ::RECT{taken[i].left, taken[i].top, taken[i].right + 1, taken[i].bottom + 1};
    }
    win->dibStale = false;
    return count;
}

// The client area's size.
void clientSize(const Window* win, int* w, int* h) {
    ::RECT r{0, 0, 0, 0};
    GetClientRect(win->hwnd, &r);
    *w = r.right - r.left;
    *h = r.bottom - r.top;
}

// A 32-bit top-down DIB section of w x h pixels (their address in *bits),
// and, when memory is not nullptr, a memory DC to select it into.
HBITMAP makeDib(HWND hwnd, int w, int h, void** bits, HDC* memory) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down rows, as the surface's
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(hwnd);
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
    if (memory != nullptr) *memory = CreateCompatibleDC(screen);
    ReleaseDC(hwnd, screen);
    return dib;
}

// Makes the picture's DIB section w x h pixels and scales the whole frame
// into it when its size changed (or it is new); otherwise scales only the
// frame's parts (in frame pixels, right and bottom exclusive) into it and
// notes the window pixels they reach in shown. Returns how many parts it
// noted, or -1 when it scaled the whole picture; -2 when there is no DIB.
int updatePicture(Window* win, int w, int h, const ::RECT* parts, int count, FitRect* shown) {
    if (win->pictureDib == nullptr || win->pictureW != w || win->pictureH != h) {
        if (win->pictureDib != nullptr) DeleteObject(win->pictureDib);
        win->pictureDib = nullptr;
        win->picture = nullptr;
        win->pictureW = win->pictureH = 0;
        void* bits = nullptr;
        win->pictureDib =
            makeDib(win->hwnd, w, h, &bits, win->pictureMemory == nullptr ? &win->pictureMemory : nullptr);
        if (win->pictureDib == nullptr || bits == nullptr || win->pictureMemory == nullptr) return -2;
        SelectObject(win->pictureMemory, win->pictureDib);
        win->picture = static_cast<std::uint32_t*>(bits);
        win->pictureW = w;
        win->pictureH = h;
        makeFrameScale(&win->scale, win->w, win->h, w, h);
        scaleFramePart(win->scale, win->bits, win->w, FitRect{0, 0, w, h}, win->picture, w,
                       PixelOrder::kFrameOrder, 0);
        GdiFlush();
        return -1;
    }
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const kit::RECT part{parts[i].left, parts[i].top, parts[i].right - 1, parts[i].bottom - 1};
        const FitRect p = windowPartOf(part, win->w, win->h, w, h);
        if (p.w <= 0 || p.h <= 0) continue;
        scaleFramePart(win->scale, win->bits, win->w, p,
                       win->picture + static_cast<std::size_t>(p.y) * w + p.x, w, PixelOrder::kFrameOrder, 0);
        shown[n++] = p;
    }
    GdiFlush();
    return n;
}

// Draws the whole picture at win->drawn with black bars around it.
void drawWhole(const Window* win, HDC dc, int cw, int ch) {
    const FitRect& r = win->drawn;
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const ::RECT bars[] = {
        {0, 0, cw, r.y}, {0, r.y + r.h, cw, ch}, {0, r.y, r.x, r.y + r.h}, {r.x + r.w, r.y, cw, r.y + r.h}};
    for (const ::RECT& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
    if (win->picture != nullptr) BitBlt(dc, r.x, r.y, r.w, r.h, win->pictureMemory, 0, 0, SRCCOPY);
}

// Shows what changed on the surface since the last refresh. The frame fills
// the client area with its aspect kept, scaled by the sharp filter: at every
// scale only the window pixels that the changed rectangles reach are scaled
// and drawn; a window that needs drawing anew (shown, resized, fullscreen)
// gets the whole client area.
void refresh(Window* win) {
    if (win->hwnd == nullptr) return;
    win->lastRefresh = timeGetTime();
    ::RECT parts[kMaxParts];
    const int count = copySurface(win, parts);
    if (count == 0 && !win->stale) return;
    int cw = 0;
    int ch = 0;
    clientSize(win, &cw, &ch);
    if (cw <= 0 || ch <= 0) return;  // minimised
    const FitRect r = frameRect(win->w, win->h, cw, ch);
    const bool moved =
        r.x != win->drawn.x || r.y != win->drawn.y || r.w != win->drawn.w || r.h != win->drawn.h;
    win->drawn = r;
    FitRect shown[kMaxParts];
    const int n = updatePicture(win, r.w, r.h, parts, count, shown);
    if (n == -2) return;
    HDC dc = GetDC(win->hwnd);
    if (dc == nullptr) return;
    if (win->stale || moved || n < 0) {
        drawWhole(win, dc, cw, ch);
    } else {
        for (int i = 0; i < n; ++i) {
            const FitRect& p = shown[i];
            BitBlt(dc, r.x + p.x, r.y + p.y, p.w, p.h, win->pictureMemory, p.x, p.y, SRCCOPY);
        }
    }
    win->stale = false;
    ReleaseDC(win->hwnd, dc);
}

// The window's style: a frame that can be resized and maximised.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

// Sizes the window for its monitor's work area (the desktop less its
// taskbar, less the window's own frame) and centres it there: the asked
// scale when it fits, else the largest whole scale that fits, else the
// largest size that does.
void fitToDesktop(Window* win) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoA(MonitorFromWindow(win->hwnd, MONITOR_DEFAULTTONEAREST), &mi) == 0) return;
    ::RECT sides{0, 0, 0, 0};
    AdjustWindowRectEx(&sides, kWindowStyle, FALSE, 0);
    const ::RECT& work = mi.rcWork;
    const int extraW = sides.right - sides.left;
    const int extraH = sides.bottom - sides.top;
    const int areaW = work.right - work.left - extraW;
    const int areaH = work.bottom - work.top - extraH;
    if (areaW <= 0 || areaH <= 0) return;
    const FitRect size = startSize(win->w, win->h, areaW, areaH, windowOptions()->scale);
    char line[256];
    if (scaleMissLine(line, sizeof line, win->w, win->h, areaW, areaH, windowOptions()->scale)) {
        std::fprintf(stderr, "%s: %s", g_title, line);
        std::fflush(stderr);
    }
    const int outerW = size.w + extraW;
    const int outerH = size.h + extraH;
    SetWindowPos(win->hwnd, nullptr, work.left + (work.right - work.left - outerW) / 2,
                 work.top + (work.bottom - work.top - outerH) / 2, outerW, outerH,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// F11 and Alt+Enter: the whole monitor without a frame, or back to the
// window as it was.
void toggleFullscreen(Window* win) {
    if (!win->fullscreen) {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        win->placement.length = sizeof win->placement;
        if (GetWindowPlacement(win->hwnd, &win->placement) == 0 ||
            GetMonitorInfoA(MonitorFromWindow(win->hwnd, MONITOR_DEFAULTTONEAREST), &mi) == 0)
            return;
        SetWindowLongPtrA(win->hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        const ::RECT& m = mi.rcMonitor;
        SetWindowPos(win->hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        win->fullscreen = true;
    } else {
        SetWindowLongPtrA(win->hwnd, GWL_STYLE, kWindowStyle | WS_VISIBLE);
        SetWindowPlacement(win->hwnd, &win->placement);
        SetWindowPos(win->hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        win->fullscreen = false;
    }
    win->stale = true;
}

void refreshIfDue(Window* win) {
    if (win->hwnd != nullptr && timeGetTime() - win->lastRefresh >= kRefreshMs) refresh(win);
}

// ---- steering: the arrows, the keys at the W/A/S/D places, XInput's pads ---------

// The direction letter of an arrow key, 0 for any other: the main block's and
// the keypad's with NumLock off are the same virtual keys.
int arrowPlace(WPARAM vk) {
    switch (vk) {
        case VK_UP:
            return 'w';
        case VK_RIGHT:
            return 'd';
        case VK_DOWN:
            return 's';
        case VK_LEFT:
            return 'a';
        default:
            return 0;
    }
}

// The direction letter of the key at a W/A/S/D place, whatever the layout,
// from the scan code that a key message carries in lParam; 0 for any other.
int letterPlace(LPARAM lParam) {
    if ((lParam & (1 << 24)) != 0) return 0;  // an extended key
    switch ((lParam >> 16) & 0xFF) {
        case 0x11:
            return 'w';
        case 0x1E:
            return 'a';
        case 0x1F:
            return 's';
        case 0x20:
            return 'd';
        default:
            return 0;
    }
}

// The pads, through XInput, loaded at run time so that the program needs
// no DLL that Windows lacks (and imports none it may lack). Read at every
// turn of the main loop; a slot without a pad is tried one at a time every
// 250 ms, since a look at an empty slot can take long, so a pad plugged in
// is picked up within a second and one pulled out dropped at once.
using XInputGetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
constexpr DWORD kPadLookMs = 250;
struct Pads {
    XInputGetStateFn getState = nullptr;
    bool connected[XUSER_MAX_COUNT] = {};
    DWORD slot = 0;      // the empty slot tried next
    DWORD nextLook = 0;  // timeGetTime when it is tried
    steer::PadState state{};
};
Pads g_pads;

void startPads() {
    const char* const dlls[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"};
    for (const char* dll : dlls) {
        HMODULE lib = LoadLibraryA(dll);
        if (lib == nullptr) continue;
        g_pads.getState = reinterpret_cast<XInputGetStateFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(lib, "XInputGetState")));
        if (g_pads.getState != nullptr) return;
        FreeLibrary(lib);
    }
    std::fprintf(stderr, "%s: gamepads cannot be used (no XInput); the keyboard steers\n", g_title);
    std::fflush(stderr);
}

steer::PadReading padReading(const XINPUT_GAMEPAD& pad) {
    // XInput's stick counts up as positive.
    const std::int32_t y = pad.sThumbLY == -32768 ? 32767 : -pad.sThumbLY;
    return steer::PadReading{
        (pad.wButtons & XINPUT_GAMEPAD_DPAD_UP) != 0 ? 1 : 0,
        (pad.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0 ? 1 : 0,
        (pad.wButtons & XINPUT_GAMEPAD_DPAD_DOWN) != 0 ? 1 : 0,
        (pad.wButtons & XINPUT_GAMEPAD_DPAD_LEFT) != 0 ? 1 : 0,
        pad.sThumbLX,
        y,
    };
}

// One look at the pads, handed on as codes while the window has the focus.
void pollPads(const Window* win) {
    if (g_pads.getState == nullptr) return;
    const DWORD now = timeGetTime();
    if (static_cast<LONG>(now - g_pads.nextLook) >= 0) {
        g_pads.nextLook = now + kPadLookMs;
        for (DWORD tries = 0; tries < XUSER_MAX_COUNT; ++tries) {
            const DWORD slot = g_pads.slot;
            g_pads.slot = (slot + 1) % XUSER_MAX_COUNT;
            if (g_pads.connected[slot]) continue;
            XINPUT_STATE st{};
            g_pads.connected[slot] = g_pads.getState(slot, &st) == ERROR_SUCCESS;
            break;
        }
    }
    steer::PadReading all{};
    for (DWORD slot = 0; slot < XUSER_MAX_COUNT; ++slot) {
        if (!g_pads.connected[slot]) continue;
        XINPUT_STATE st{};
        if (g_pads.getState(slot, &st) != ERROR_SUCCESS) {
            g_pads.connected[slot] = false;
            continue;
        }
        const steer::PadReading one = padReading(st.Gamepad);
        steer::mergeReading(&all, &one);
    }
    if (win->hwnd == nullptr || GetForegroundWindow() != win->hwnd) {
        steer::padAway(&g_pads.state, &all);
        return;
    }
    const int code = steer::padUpdate(&g_pads.state, &all, static_cast<std::int32_t>(now));
    if (code != 0) detail::pushKey(code);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
        case WM_DESTROY:
            detail::exitProcessNow();
        case WM_CHAR:
            // The codes a console gives: Return 13, Escape 27, Backspace 8,
            // Tab 9. A key at a W/A/S/D place gives its place's letter.
            if (letterPlace(lParam) != 0) {
                detail::pushKey(
                    steer::pressCode(letterPlace(lParam), wParam < 128 ? static_cast<int>(wParam) : 0));
            } else if (wParam < 256) {
                detail::pushKey(static_cast<int>(wParam));
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (g_win.hwnd == hwnd) {
                // The DIB brought up to date, then the whole client area.
                ::RECT parts[kMaxParts];
                const int count = copySurface(&g_win, parts);
                int cw = 0;
                int ch = 0;
                clientSize(&g_win, &cw, &ch);
                if (cw > 0 && ch > 0) {
                    g_win.drawn = frameRect(g_win.w, g_win.h, cw, ch);
                    FitRect shown[kMaxParts];
                    updatePicture(&g_win, g_win.drawn.w, g_win.drawn.h, parts, count, shown);
                    drawWhole(&g_win, dc, cw, ch);
                }
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SIZE:
            if (g_win.hwnd == hwnd) g_win.stale = true;
            return 0;
        case WM_GETMINMAXINFO:
            // The client area at least a quarter of the frame each way.
            if (g_win.hwnd == hwnd && g_win.w > 0) {
                ::RECT least{0, 0, std::max(1, g_win.w / 4), std::max(1, g_win.h / 4)};
                AdjustWindowRectEx(&least, kWindowStyle, FALSE, 0);
                auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
                mm->ptMinTrackSize.x = least.right - least.left;
                mm->ptMinTrackSize.y = least.bottom - least.top;
            }
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // F11 and Alt+Enter belong to the window, never to the game.
            if (wParam == VK_F11 || (wParam == VK_RETURN && (lParam & (1 << 29)) != 0)) {
                if ((lParam & (1 << 30)) == 0 && g_win.hwnd == hwnd) toggleFullscreen(&g_win);
                return 0;
            }
            // The arrows type no character: each press (and each of the
            // system's repeats while one is held) is its code.
            if (arrowPlace(wParam) != 0) {
                detail::pushKey(arrowPlace(wParam));
                return 0;
            }
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_SYSCHAR:
            if (wParam == '\r') return 0;  // Alt+Enter: no beep
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_ERASEBKGND:
            return 1;  // the whole client area is drawn by WM_PAINT
        case WM_TIMER:
            // Keeps the window showing while a move or a menu runs its own loop.
            if (wParam == kRefreshTimer && g_win.hwnd == hwnd) refreshIfDue(&g_win);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void openWindow(Window* win, int w, int h) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    if (RegisterClassA(&wc) == 0) failNow("no window class");

    // Made at the frame's size, then sized for the screen and shown. It can
    // be resized and maximised; the frame keeps its size and is drawn scaled
    // into whatever client area the window has.
    ::RECT frame{0, 0, w, h};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    win->hwnd = CreateWindowExA(0, kClassName, g_title, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                instance, nullptr);
    if (win->hwnd == nullptr) failNow("no window");

    void* bits = nullptr;
    win->dib = makeDib(win->hwnd, w, h, &bits, &win->memory);
    if (win->dib == nullptr || win->memory == nullptr || bits == nullptr) failNow("no bitmap");
    SelectObject(win->memory, win->dib);
    win->bits = static_cast<std::uint32_t*>(bits);
    win->w = w;
    win->h = h;
    std::memset(win->bits, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(w) * h);

    fitToDesktop(win);
    SetTimer(win->hwnd, kRefreshTimer, kRefreshMs, nullptr);
    ShowWindow(win->hwnd, SW_SHOWNORMAL);
    if (windowOptions()->fullscreen != 0) toggleFullscreen(win);
    UpdateWindow(win->hwnd);
    SetForegroundWindow(win->hwnd);
}

// Shows w x h 0xAARRGGBB pixels as the window's icon.
void showIcon(HWND hwnd, const std::uint32_t* argb, int w, int h) {
    BITMAPV5HEADER bh{};
    bh.bV5Size = sizeof bh;
    bh.bV5Width = w;
    bh.bV5Height = -h;
    bh.bV5Planes = 1;
    bh.bV5BitCount = 32;
    bh.bV5Compression = BI_BITFIELDS;
    bh.bV5RedMask = 0x00FF0000;
    bh.bV5GreenMask = 0x0000FF00;
    bh.bV5BlueMask = 0x000000FF;
    bh.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP color =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bh), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, dc);
    if (color == nullptr || bits == nullptr) return;
    std::memcpy(bits, argb, sizeof(std::uint32_t) * static_cast<std::size_t>(w) * h);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = color;
    ii.hbmMask = mask;
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(color);
    if (mask != nullptr) DeleteObject(mask);
    if (icon == nullptr) return;
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

const detail::WindowServer kServer = {
    &g_win,
    [](void* ctx, int w, int h) { openWindow(static_cast<Window*>(ctx), w, h); },
    [](void* ctx) { return static_cast<Window*>(ctx)->hwnd != nullptr; },
    [](void* ctx, const std::uint32_t* argb, int w, int h) {
        showIcon(static_cast<Window*>(ctx)->hwnd, argb, w, h);
    },
};

// The window opens on the main thread when the game asks for it; frames are
// shown by the main thread's refresh, which polls the surface, so a present
// has nothing to do; keys come from the queue that WM_CHAR fills.
const Backend kWin32Backend = {
    "win32",
    openFromGameThread,
    nullptr,
    iconFromGameThread,
    win32Clock,
    win32Sleep,
    detail::queuedKbhit,
    detail::queuedGetch,
};

// ---- sound: waveOut, fed from the kit's mixer by a thread of its own ----
//
// Four buffers of 512 samples take turns: whenever the device has played
// one, the thread mixes it anew (queued cues start there) and hands it back.
// No device, or one that fails later: the game plays on silently, with one
// line on stderr at most.
constexpr int kSoundBuffers = 4;
constexpr int kSoundFrames = 512;

void soundFailed(const char* what, MMRESULT code) {
    std::fprintf(stderr, "%s: playing without sound: %s (waveOut error %u)\n", g_title, what,
                 static_cast<unsigned>(code));
    std::fflush(stderr);
}

void feedSound(HWAVEOUT out, HANDLE played) {
    static std::int16_t data[kSoundBuffers][kSoundFrames];
    static WAVEHDR headers[kSoundBuffers];
    for (int i = 0; i < kSoundBuffers; ++i) {
        headers[i] = WAVEHDR{};
        headers[i].lpData = reinterpret_cast<LPSTR>(data[i]);
        headers[i].dwBufferLength = sizeof data[i];
        MMRESULT r = waveOutPrepareHeader(out, &headers[i], sizeof headers[i]);
        detail::mixSound(data[i], kSoundFrames);
        if (r == MMSYSERR_NOERROR) r = waveOutWrite(out, &headers[i], sizeof headers[i]);
        if (r != MMSYSERR_NOERROR) return soundFailed("the audio device failed", r);
    }
    for (;;) {
        WaitForSingleObject(played, INFINITE);
        for (int i = 0; i < kSoundBuffers; ++i) {
            if ((headers[i].dwFlags & WHDR_DONE) == 0) continue;
            detail::mixSound(data[i], kSoundFrames);
            const MMRESULT r = waveOutWrite(out, &headers[i], sizeof headers[i]);
            if (r != MMSYSERR_NOERROR) return soundFailed("the audio device is gone", r);
        }
    }
}

void openSound() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kSoundRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kSoundRate * 2;
    HANDLE played = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (played == nullptr) return;
    HWAVEOUT out = nullptr;
    const MMRESULT r =
        waveOutOpen(&out, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(played), 0, CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR) {
        CloseHandle(played);
        return soundFailed("no audio device", r);
    }
    detail::openSoundDevice();
    std::thread(feedSound, out, played).detach();
}

}  // namespace

int runWindowed(int (*game)(void* arg), void* arg, const char* title) {
    if (title != nullptr) g_title = title;
    // The surface's pixels are the screen's pixels: no scaling by the system.
    SetProcessDPIAware();
    timeBeginPeriod(1);
    g_mainThread = GetCurrentThreadId();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's message queue
    startPads();
    openSound();
    selectBackend(&kWin32Backend);

    std::thread gameThread;
    if (!detail::startGameThread(&gameThread, game, arg, g_title, wakeMainThread)) {
        selectBackend(nullptr);
        timeEndPeriod(1);
        return 1;
    }

    for (;;) {
        DWORD timeout = 100;
        if (g_win.hwnd != nullptr) {
            const DWORD since = timeGetTime() - g_win.lastRefresh;
            timeout = since >= kRefreshMs ? 0 : kRefreshMs - since;
        }
        const std::int32_t padWait =
            steer::padWaitMs(&g_pads.state, static_cast<std::int32_t>(timeGetTime()));
        if (padWait >= 0 && static_cast<DWORD>(padWait) < timeout) timeout = static_cast<DWORD>(padWait);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout, QS_ALLINPUT);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != 0) {
            if (msg.message == WM_QUIT) detail::exitProcessNow();
            if (msg.hwnd == nullptr) continue;  // a wake-up
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        detail::serveWindowRequests(kServer);
        if (detail::gameFinished()) break;
        pollPads(&g_win);
        refreshIfDue(&g_win);
    }
    gameThread.join();
    selectBackend(nullptr);
    if (g_win.hwnd != nullptr) {
        KillTimer(g_win.hwnd, kRefreshTimer);
        // A window destroyed by us is no close by the player.
        SetWindowLongPtrA(g_win.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
        DestroyWindow(g_win.hwnd);
    }
    if (g_win.memory != nullptr) DeleteDC(g_win.memory);
    if (g_win.pictureMemory != nullptr) DeleteDC(g_win.pictureMemory);
    if (g_win.pictureDib != nullptr) DeleteObject(g_win.pictureDib);
    if (g_win.dib != nullptr) DeleteObject(g_win.dib);
    timeEndPeriod(1);
    return detail::gameResult();
}

}  // namespace kit
