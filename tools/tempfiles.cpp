// tempfiles.cpp -- the held temporary files and the signal handlers (console control handler on Windows) that
// remove them
#include "tempfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#endif

namespace {

// A run writes at most five files (trace, PNG, record, APNG, WAV), with room
// to spare; a name that does not fit a slot is refused before any file is
// made. Slots are plain arrays so that a signal handler can read them: a slot
// is filled or emptied only while signals wait. web/node_run.js has as many.
constexpr int kSlots = 8;
constexpr std::size_t kPathBytes = 4096 + 64;
char g_held[kSlots][kPathBytes];
volatile std::sig_atomic_t g_used[kSlots];

#ifdef __EMSCRIPTEN__
// On node the run is a worker thread and the main thread acts on signals
// (web/node_run.js): it sees the held names and the hold in a shared buffer.
EM_JS(void, nodeShareName, (int slot, const char* path), {
    if (typeof mazesimNames == 'undefined' || !mazesimNames) return;
    var at = slot * mazesimSlotBytes;
    var i = 0;
    for (; HEAPU8[path + i] != 0 && i < mazesimSlotBytes - 1; ++i) mazesimNames[at + i] = HEAPU8[path + i];
    mazesimNames[at + i] = 0;
    Atomics.store(mazesimShared, 1 + slot, 1);
});
EM_JS(void, nodeLetGo, (int slot), {
    if (typeof mazesimShared != 'undefined' && mazesimShared) Atomics.store(mazesimShared, 1 + slot, 0);
});
EM_JS(void, nodeHold, (), {
    if (typeof mazesimShared == 'undefined' || !mazesimShared) return;
    // Once the main thread is ending the process (-1), the run waits for the end.
    while (Atomics.compareExchange(mazesimShared, 0, 0, 1) != 0) Atomics.wait(mazesimShared, 0, -1);
});
EM_JS(void, nodeRelease, (), {
    if (typeof mazesimShared == 'undefined' || !mazesimShared) return;
    Atomics.compareExchange(mazesimShared, 0, 1, 0);
    Atomics.notify(mazesimShared, 0);
});
#else
void nodeShareName(int, const char*) {}
void nodeLetGo(int) {}
void nodeHold() {}
void nodeRelease() {}
#endif

int holdName(const std::string& path) {
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i]) continue;
        std::memcpy(g_held[i], path.c_str(), path.size() + 1);
        g_used[i] = 1;
        nodeShareName(i, g_held[i]);
        return i;
    }
    return -1;
}

void letGo(const std::string& path) {
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i] && path == g_held[i]) {
            g_used[i] = 0;
            nodeLetGo(i);
        }
    }
}

#ifdef _WIN32

// The console control handler runs on a thread of its own: the hold is a
// critical section that it takes before removing anything, and keeps.
CRITICAL_SECTION& holdLock() {
    static CRITICAL_SECTION* lock = [] {
        auto* made = new CRITICAL_SECTION;
        InitializeCriticalSection(made);
        return made;
    }();
    return *lock;
}

void block() {
    EnterCriticalSection(&holdLock());
    nodeHold();
}
void unblock() {
    nodeRelease();
    LeaveCriticalSection(&holdLock());
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    block();
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i]) DeleteFileA(g_held[i]);
    }
    // The end the default handler gives these events, said here so that no
    // other handler can keep the run going without its files; the main
    // thread meanwhile waits at its next hold.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// A new file that another handle may delete while it is open for writing:
// the control handler removes it from under the writing thread.
int createNew(char* name) {
    static unsigned counter = 0;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    char* tail = name + std::strlen(name) - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned x = GetTickCount() ^ (GetCurrentProcessId() << 12) ^ (++counter * 2654435761u);
        for (int i = 0; i < 6; ++i) {
            tail[i] = kLetters[x % 36];
            x /= 36;
        }
        HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
            if (fd < 0) {
                CloseHandle(h);
                DeleteFileA(name);
                errno = EMFILE;
            }
            return fd;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        errno = error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ENOENT
                : error == ERROR_FILENAME_EXCED_RANGE                          ? ENAMETOOLONG
                                                                               : EACCES;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

int renameOnto(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0) return 0;
    errno = EACCES;
    return -1;
}

#else

// The signals whose default action ends the process and that a person or a
// pipe sends; a crash (SEGV, ABRT, BUS...) is left to end as it does.
constexpr int kEnding[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
#ifdef SIGVTALRM
    SIGVTALRM,
#endif
#ifdef SIGPROF
    SIGPROF,
#endif
#ifdef SIGXCPU
    SIGXCPU,
#endif
};

int g_depth = 0;  // holds in force
sigset_t g_saved;

sigset_t endingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEnding) sigaddset(&set, sig);
    return set;
}

void block() {
    if (g_depth++ > 0) return;
    const sigset_t set = endingSet();
    sigprocmask(SIG_BLOCK, &set, &g_saved);
    nodeHold();
}
void unblock() {
    if (--g_depth > 0) return;
    nodeRelease();
    sigprocmask(SIG_SETMASK, &g_saved, nullptr);
}

// Only async-signal-safe calls: unlink, then the default action restored and
// the signal sent again, now unblocked, so that the process ends by it.
void onEndingSignal(int sig) {
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i]) unlink(g_held[i]);
    }
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the signal ends the process
}

int createNew(char* name) {
    return mkstemp(name);
}

int renameOnto(const char* from, const char* to) {
    return std::rename(from, to);
}

#endif

}  // namespace

void removeTemporariesOnSignals() {
#ifdef _WIN32
    holdLock();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    for (int sig : kEnding) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        action.sa_mask = endingSet();  // one handler at a time
        sigaction(sig, &action, nullptr);
    }
#endif
}

void removeHeldTemporaries() {
    block();
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i]) unlink(g_held[i]);
    }
    unblock();
}

int makeTemporary(std::string* path) {
    if (path->size() + 1 > kPathBytes) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::string name = *path;
    block();
    int fd = createNew(&name[0]);
    int error = errno;
    if (fd >= 0 && holdName(name) < 0) {
        close(fd);
        unlink(name.c_str());
        fd = -1;
        error = EMFILE;
    }
    unblock();
    if (fd < 0) {
        errno = error;
        return -1;
    }
    *path = name;
    return fd;
}

int releaseTemporary(const std::string& path, const char* target) {
    block();
    const int result = target != nullptr ? renameOnto(path.c_str(), target) : unlink(path.c_str());
    const int error = errno;
    if (result != 0 && target != nullptr) unlink(path.c_str());
    letGo(path);
    unblock();
    errno = error;
    return result;
}

SignalHold::SignalHold() {
    block();
}

SignalHold::~SignalHold() {
    unblock();
}
