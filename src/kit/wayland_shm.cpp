// wayland_shm.cpp -- the window's picture in shared memory on a Wayland surface: buffers drawn in place where
// they lack, only the changed parts damaged
//
// SDL's Wayland driver has no window surface of its own: its software
// renderer goes through a GL texture, so every present draws and sends the
// whole window through the GL (a software one here: several cores at 2x).
// Here the picture lives in two wl_shm buffers; a refresh draws into a free
// one only what it lacks and commits it with the changed parts as damage,
// at most once per frame callback, so the compositor repaints only those.
// libwayland-client is looked up at run time, as the SDL backend does.
#include "kit/wayland_shm.h"

#include <algorithm>
#include <climits>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
// Set only for native Linux builds. Elsewhere the name stays undefined, which the preprocessor
// counts as 0 in the #if below, so the stubs at the end are built instead.
#define MAZECHASE_WAYLAND_SHM 1
#endif

namespace kit {

namespace {

// Widened to 64 bits before multiplying, since the bounding box of distant parts can have an area
// beyond 32 bits.
std::int64_t area(const FitRect& r) {
    return static_cast<std::int64_t>(r.w) * r.h;
}

// The smallest rectangle holding both, gaps included: {0, 0, 10, 10} and {20, 5, 10, 10} give {0,
// 0, 30, 15}.
FitRect boundingBox(const FitRect& a, const FitRect& b) {
    const std::int32_t x0 = std::min(a.x, b.x);
    const std::int32_t y0 = std::min(a.y, b.y);
    return FitRect{x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

}  // namespace

// Works on edges rather than sizes: the part is cut to the buffer, dropped if one part already
// holds it, then appended or merged. A list marked "all" takes nothing more. For example, {-5, 10,
// 20, 20} in a 100 x 100 buffer is stored as {0, 10, 15, 20}.
void addPart(PartList* list, const FitRect& part, std::int32_t w, std::int32_t h) {
    if (list->all != 0) return;
    const std::int32_t x0 = std::max(part.x, 0);
    const std::int32_t y0 = std::max(part.y, 0);
    const std::int32_t x1 = std::min(part.x + part.w, w);
    const std::int32_t y1 = std::min(part.y + part.h, h);
    if (x0 >= x1 || y0 >= y1) return;
    const FitRect p{x0, y0, x1 - x0, y1 - y0};
    for (std::int32_t i = 0; i < list->count; ++i) {
        const FitRect& q = list->parts[i];
        // Only cover by a single part counts. Older parts that lie inside the new one stay in the
        // list, so parts may overlap and some pixels may be drawn twice.
        if (q.x <= p.x && q.y <= p.y && q.x + q.w >= p.x + p.w && q.y + q.h >= p.y + p.h) return;
    }
    if (list->count < PartList::kParts) {
        list->parts[list->count++] = p;
        return;
    }
    // Full: the part joins the one whose bounding box it grows least.
    std::int64_t best = -1;
    // best starts at -1 as "none yet", which works because a bounding box is never smaller than
    // the part it grew from, so a real growth is 0 or more.
    std::int32_t into = 0;
    for (std::int32_t i = 0; i < list->count; ++i) {
        const FitRect u = boundingBox(list->parts[i], p);
        const std::int64_t growth = area(u) - area(list->parts[i]);
        if (best < 0 || growth < best) {
            best = growth;
            into = i;
        }
    }
    // The merged box may take in pixels that did not change. That costs some extra drawing but
    // loses no change, which is the rule the list must keep.
    list->parts[into] = boundingBox(list->parts[into], p);
}

// Readers must test all before count: a list marked whole has count 0 and would otherwise look
// empty. Only assigning a fresh PartList clears the mark.
void markAll(PartList* list) {
    list->count = 0;
    list->all = 1;
}

void ledgerReset(ShmLedger* ledger, std::int32_t w, std::int32_t h) {
    *ledger = ShmLedger{};
    ledger->w = w;
    ledger->h = h;
    ledgerChangedAll(ledger);
}

// Each buffer gets the part, the busy ones too, because each has to catch up before its own next
// commit. The damage list is separate: it tells what differs from the last commit, whichever
// buffer that used.
void ledgerChanged(ShmLedger* ledger, const FitRect& part) {
    for (PartList& lacks : ledger->lacks) addPart(&lacks, part, ledger->w, ledger->h);
    addPart(&ledger->damage, part, ledger->w, ledger->h);
}

void ledgerChangedAll(ShmLedger* ledger) {
    for (PartList& lacks : ledger->lacks) markAll(&lacks);
    markAll(&ledger->damage);
}

// Without damage the answer is -1 even if a free buffer still lacks parts; it catches up when the
// picture next changes. With both buffers busy the damage simply goes on collecting.
int ledgerPick(const ShmLedger* ledger) {
    if (ledger->damage.all == 0 && ledger->damage.count == 0) return -1;
    for (int i = 0; i < ShmLedger::kBuffers; ++i) {
        if (ledger->busy[i] == 0) return i;
    }
    return -1;
}

// Only buffer i is up to date now; the other keeps its list. Say A changes and buffer 0 is
// committed, then B changes: buffer 1 now lacks A and B, while the damage is B alone.
void ledgerCommitted(ShmLedger* ledger, int i) {
    ledger->lacks[i] = PartList{};
    ledger->busy[i] = 1;
    ledger->damage = PartList{};
}

#if MAZECHASE_WAYLAND_SHM
namespace {

// Opaque types, used only through pointers, so no Wayland header is needed to build. Displays and
// surfaces are passed as WlProxy too, as libwayland treats its protocol objects.
struct WlProxy;
struct WlQueue;
struct WlInterface;

constexpr std::uint32_t kMarshalDestroy = 1;  // WL_MARSHAL_FLAG_DESTROY
constexpr std::uint32_t kXrgb8888 = 1;        // wl_shm format: 0x00RRGGBB words
constexpr int kBuffers = ShmLedger::kBuffers;
constexpr auto kFrameWait = std::chrono::milliseconds(1000);

// The entry points and interface tables found at run time. The compiler cannot check these
// signatures against the library, so each must match libwayland's C declaration exactly.
struct Lib {
    WlProxy* (*marshalFlags)(WlProxy*, std::uint32_t, const WlInterface*, std::uint32_t, std::uint32_t,
                             ...) = nullptr;
    std::uint32_t (*version)(WlProxy*) = nullptr;
    int (*addListener)(WlProxy*, void (**)(), void*) = nullptr;
    void (*destroy)(WlProxy*) = nullptr;
    WlProxy* (*createWrapper)(WlProxy*) = nullptr;
    void (*wrapperDestroy)(WlProxy*) = nullptr;
    void (*setQueue)(WlProxy*, WlQueue*) = nullptr;
    WlQueue* (*createQueue)(WlProxy*) = nullptr;
    int (*roundtripQueue)(WlProxy*, WlQueue*) = nullptr;
    int (*dispatchQueuePending)(WlProxy*, WlQueue*) = nullptr;
    int (*flush)(WlProxy*) = nullptr;
    const WlInterface* registry = nullptr;
    const WlInterface* shm = nullptr;
    const WlInterface* pool = nullptr;
    const WlInterface* buffer = nullptr;
    const WlInterface* callback = nullptr;
};

// Stores the symbol's address in *f, null when it is missing, and tells whether it was found. F is
// deduced from the field, so the cast always fits the pointer it fills.
template <typename F>
bool look(void* lib, const char* name, F* f) {
    *f = reinterpret_cast<F>(dlsym(lib, name));
    return *f != nullptr;
}

// If the library is already loaded in the process, dlopen returns that same copy, which the
// display and surface made by SDL depend on. The chain stops at the first missing symbol, so a
// library lacking any of them counts as no library.
bool loadLib(Lib* l) {
    void* lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) return false;
    return look(lib, "wl_proxy_marshal_flags", &l->marshalFlags) &&
           look(lib, "wl_proxy_get_version", &l->version) &&
           look(lib, "wl_proxy_add_listener", &l->addListener) &&
           look(lib, "wl_proxy_destroy", &l->destroy) &&
           look(lib, "wl_proxy_create_wrapper", &l->createWrapper) &&
           look(lib, "wl_proxy_wrapper_destroy", &l->wrapperDestroy) &&
           look(lib, "wl_proxy_set_queue", &l->setQueue) &&
           look(lib, "wl_display_create_queue", &l->createQueue) &&
           look(lib, "wl_display_roundtrip_queue", &l->roundtripQueue) &&
           look(lib, "wl_display_dispatch_queue_pending", &l->dispatchQueuePending) &&
           look(lib, "wl_display_flush", &l->flush) &&
           (l->registry = static_cast<const WlInterface*>(dlsym(lib, "wl_registry_interface"))) != nullptr &&
           (l->shm = static_cast<const WlInterface*>(dlsym(lib, "wl_shm_interface"))) != nullptr &&
           (l->pool = static_cast<const WlInterface*>(dlsym(lib, "wl_shm_pool_interface"))) != nullptr &&
           (l->buffer = static_cast<const WlInterface*>(dlsym(lib, "wl_buffer_interface"))) != nullptr &&
           (l->callback = static_cast<const WlInterface*>(dlsym(lib, "wl_callback_interface"))) != nullptr;
}

// The data pointer of one buffer's release listener: enough to find its busy flag in the ledger
// without the whole presenter.
struct Buffer {
    WlProxy* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    ShmLedger* ledger = nullptr;
    int index = 0;
};

}  // namespace

// Listeners hold raw pointers to this object and to its buffers, so it must stay at one address
// while they may be called; it is made on the heap and not copied.
struct WaylandShm {
    Lib lib;
    WlProxy* display = nullptr;
    WlProxy* surface = nullptr;  // a wrapper of SDL's surface on our queue
    WlQueue* queue = nullptr;
    WlProxy* shm = nullptr;
    ShmLedger ledger;
    // One mapping holds both buffers, one after the other; each Buffer's pixels point into it.
    void* memory = nullptr;
    std::size_t bytes = 0;
    Buffer buffers[kBuffers];
    int drawing = -1;          // the buffer waylandShmBegin handed out
    WlProxy* frame = nullptr;  // the frame callback of the last commit, until it comes
    std::chrono::steady_clock::time_point committedAt;
};

namespace {

// wl_registry.global: binds wl_shm.
void onGlobal(void* data, WlProxy* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* s = static_cast<WaylandShm*>(data);
    // The registry announces each global in turn; all but the first wl_shm are passed over.
    if (s->shm != nullptr || std::strcmp(interface, "wl_shm") != 0) return;
    constexpr std::uint32_t kBind = 0;
    // Bind is the one request whose new object has no fixed type, so the interface name and
    // version go along as arguments before the null that holds the new id's place.
    s->shm = s->lib.marshalFlags(registry, kBind, s->lib.shm, 1, 0, name, "wl_shm", 1u, nullptr);
}
// Does nothing but must exist: libwayland calls through the listener table by event number, and an
// empty slot would be called as a null function.
void onGlobalRemove(void*, WlProxy*, std::uint32_t) {}
// The members must stand in the protocol's event order, since the library reads the struct as a
// plain array of function pointers.
struct RegistryListener {
    void (*global)(void*, WlProxy*, std::uint32_t, const char*, std::uint32_t);
    void (*globalRemove)(void*, WlProxy*, std::uint32_t);
};
const RegistryListener kRegistryListener = {onGlobal, onGlobalRemove};

// wl_buffer.release: the compositor has done with the buffer.
void onRelease(void* data, WlProxy*) {
    const auto* b = static_cast<Buffer*>(data);
    // Runs while waylandShmBegin dispatches the queue, so a buffer released in time can be picked
    // in that same call.
    b->ledger->busy[b->index] = 0;
}
struct BufferListener {
    void (*release)(void*, WlProxy*);
};
const BufferListener kBufferListener = {onRelease};

// wl_callback.done: the last commit has been shown.
void onFrameDone(void* data, WlProxy* callback, std::uint32_t) {
    auto* s = static_cast<WaylandShm*>(data);
    s->lib.destroy(callback);
    if (s->frame == callback) s->frame = nullptr;
}
struct CallbackListener {
    void (*done)(void*, WlProxy*, std::uint32_t);
};
const CallbackListener kCallbackListener = {onFrameDone};

// The library keeps the listener pointer rather than a copy, so the tables passed here are
// constants that live as long as the program. A result other than 0 means the listener was not
// set.
template <typename L>
int listen(const Lib& lib, WlProxy* proxy, const L* listener, void* data) {
    return lib.addListener(proxy, reinterpret_cast<void (**)()>(const_cast<L*>(listener)), data);
}

// Also cleans up after a half-finished sizeWaylandShm, hence the null tests. The ledger ends at 0
// x 0 with everything marked as damage, so it is the null memory that keeps waylandShmBegin from
// drawing. A frame callback still awaited is left in place.
void dropBuffers(WaylandShm* s) {
    constexpr std::uint32_t kBufferDestroy = 0;
    for (Buffer& b : s->buffers) {
        if (b.buffer != nullptr)
            s->lib.marshalFlags(b.buffer, kBufferDestroy, nullptr, s->lib.version(b.buffer), kMarshalDestroy);
        b = Buffer{};
    }
    if (s->memory != nullptr) munmap(s->memory, s->bytes);
    s->memory = nullptr;
    s->bytes = 0;
    ledgerReset(&s->ledger, 0, 0);
    s->drawing = -1;
}

}  // namespace

WaylandShm* openWaylandShm(void* display, void* surface) {
    if (display == nullptr || surface == nullptr) return nullptr;
    auto* s = new WaylandShm;
    if (!loadLib(&s->lib)) {
        delete s;
        return nullptr;
    }
    const Lib& l = s->lib;
    s->display = static_cast<WlProxy*>(display);
    s->queue = l.createQueue(s->display);
    if (s->queue == nullptr) {
        delete s;
        return nullptr;
    }
    WlProxy* wrapped = l.createWrapper(s->display);
    if (wrapped == nullptr) {
        delete s;
        return nullptr;
    }
    // The queue is set on a wrapper, not on the display itself, so SDL's own events stay on their
    // queue. Objects made through the wrapper inherit ours: the registry, then wl_shm, the pool
    // and the buffers.
    l.setQueue(wrapped, s->queue);
    constexpr std::uint32_t kGetRegistry = 1;
    WlProxy* registry = l.marshalFlags(wrapped, kGetRegistry, l.registry, l.version(wrapped), 0, nullptr);
    l.wrapperDestroy(wrapped);
    // One round trip is enough: it sends the registry request and runs onGlobal for the globals
    // announced, so s->shm is set on return if the compositor offers wl_shm.
    if (registry == nullptr || listen(l, registry, &kRegistryListener, s) != 0 ||
        l.roundtripQueue(s->display, s->queue) < 0 || s->shm == nullptr) {
        if (registry != nullptr) l.destroy(registry);
        delete s;
        return nullptr;
    }
    l.destroy(registry);
    s->surface = l.createWrapper(static_cast<WlProxy*>(surface));
    if (s->surface == nullptr) {
        delete s;
        return nullptr;
    }
    // Frame callbacks made through this wrapper arrive on our queue, where waylandShmBegin
    // dispatches them.
    l.setQueue(s->surface, s->queue);
    return s;
}

bool sizeWaylandShm(WaylandShm* s, std::int32_t w, std::int32_t h) {
    // The same size with live memory keeps the buffers, their contents and what they lack, so
    // calling this before each present costs nothing.
    if (w == s->ledger.w && h == s->ledger.h && s->memory != nullptr) return true;
    dropBuffers(s);
    if (w <= 0 || h <= 0) return false;
    const Lib& l = s->lib;
    const std::size_t one = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    // The pool's size and the buffers' offsets travel as signed 32-bit numbers. At 16384 x 16384
    // one buffer takes 1 GiB, and two make 2^31 bytes, one more than INT_MAX, so that size is
    // refused.
    if (one * kBuffers > static_cast<std::size_t>(INT_MAX)) return false;
    const int fd = memfd_create("mazechase-window", MFD_CLOEXEC);
    if (fd < 0) return false;
    const auto bytes = one * kBuffers;
    void* memory = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                       ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    constexpr std::uint32_t kCreatePool = 0;
    constexpr std::uint32_t kCreateBuffer = 0;
    constexpr std::uint32_t kPoolDestroy = 1;
    WlProxy* pool = l.marshalFlags(s->shm, kCreatePool, l.pool, l.version(s->shm), 0, nullptr, fd,
                                   static_cast<std::int32_t>(bytes));
    // The mapping outlives the descriptor, and libwayland duplicated it when the request was made,
    // so ours can be closed whether or not the pool was created.
    close(fd);
    if (pool == nullptr) {
        munmap(memory, bytes);
        return false;
    }
    s->memory = memory;
    s->bytes = bytes;
    ledgerReset(&s->ledger, w, h);
    for (int i = 0; i < kBuffers; ++i) {
        Buffer& b = s->buffers[i];
        b.ledger = &s->ledger;
        b.index = i;
        // one counts bytes and the pointer steps in 4-byte pixels, hence the division. At 800 x
        // 600, one is 1920000: buffer 1 starts 480000 pixels in, the same place as its byte offset
        // of 1920000 in the pool.
        b.pixels = static_cast<std::uint32_t*>(memory) + one / 4 * static_cast<std::size_t>(i);
        b.buffer = l.marshalFlags(pool, kCreateBuffer, l.buffer, l.version(pool), 0, nullptr,
                                  static_cast<std::int32_t>(one * static_cast<std::size_t>(i)), w, h, w * 4,
                                  kXrgb8888);
        if (b.buffer == nullptr || listen(l, b.buffer, &kBufferListener, &b) != 0) {
            l.marshalFlags(pool, kPoolDestroy, nullptr, l.version(pool), kMarshalDestroy);
            dropBuffers(s);
            return false;
        }
    }
    // The pool object is needed only to make buffers; by the protocol its memory stays until the
    // buffers made from it are gone.
    l.marshalFlags(pool, kPoolDestroy, nullptr, l.version(pool), kMarshalDestroy);
    return true;
}

void waylandShmChanged(WaylandShm* s, const FitRect& part) {
    ledgerChanged(&s->ledger, part);
}

void waylandShmChangedAll(WaylandShm* s) {
    ledgerChangedAll(&s->ledger);
}

bool waylandShmPending(const WaylandShm* s) {
    return s->ledger.damage.all != 0 || s->ledger.damage.count != 0;
}

bool waylandShmBegin(WaylandShm* s, ShmCanvas* canvas) {
    // A buffer handed out earlier but not committed is forgotten here. Nothing is lost, since its
    // list and the damage are cleared only by a commit.
    s->drawing = -1;
    if (s->memory == nullptr || !waylandShmPending(s)) return false;
    // Must come before the checks below: it runs onFrameDone and onRelease, which clear s->frame
    // and the busy flags. It handles only events already read from the connection, so it does not
    // block.
    s->lib.dispatchQueuePending(s->display, s->queue);
    if (s->frame != nullptr) {
        // A compositor that shows nothing (the window hidden) sends no
        // frame callback; a second on, the next commit goes anyway.
        if (std::chrono::steady_clock::now() - s->committedAt < kFrameWait) return false;
        // Once the proxy is destroyed, libwayland drops a late event for it, so onFrameDone cannot
        // run for a callback given up here.
        s->lib.destroy(s->frame);
        s->frame = nullptr;
    }
    const int i = ledgerPick(&s->ledger);
    if (i < 0) return false;
    s->drawing = i;
    canvas->pixels = s->buffers[i].pixels;
    canvas->stride = s->ledger.w;
    canvas->w = s->ledger.w;
    canvas->h = s->ledger.h;
    // Points into the ledger itself, so the list goes on growing with changes reported before the
    // commit and is emptied by it.
    canvas->lacks = &s->ledger.lacks[i];
    return true;
}

// Does nothing unless waylandShmBegin returned true since the last commit. A change reported
// between the two calls is cleared along with the rest, so the caller must have drawn that one
// into the buffer too.
void waylandShmCommit(WaylandShm* s) {
    if (s->drawing < 0) return;
    const Buffer& b = s->buffers[s->drawing];
    // Copied first, because ledgerCommitted empties the list that the damage requests below still
    // need.
    const PartList damage = s->ledger.damage;
    ledgerCommitted(&s->ledger, s->drawing);
    s->drawing = -1;
    const Lib& l = s->lib;
    constexpr std::uint32_t kAttach = 1;
    constexpr std::uint32_t kDamage = 2;
    constexpr std::uint32_t kFrame = 3;
    constexpr std::uint32_t kCommit = 6;
    constexpr std::uint32_t kDamageBuffer = 9;  // since wl_surface version 4
    const std::uint32_t v = l.version(s->surface);
    l.marshalFlags(s->surface, kAttach, nullptr, v, 0, b.buffer, 0, 0);
    // The parts are in buffer pixels, which only damage_buffer accepts. An older surface takes
    // damage in its own coordinates, so there the whole surface is damaged rather than converting
    // each part.
    if (damage.all != 0 || v < 4) {
        // Surface coordinates: all of it, whatever the buffer scale.
        l.marshalFlags(s->surface, kDamage, nullptr, v, 0, 0, 0, INT_MAX, INT_MAX);
    } else {
        for (std::int32_t i = 0; i < damage.count; ++i) {
            const FitRect& p = damage.parts[i];
            l.marshalFlags(s->surface, kDamageBuffer, nullptr, v, 0, p.x, p.y, p.w, p.h);
        }
    }
    if (s->frame != nullptr) l.destroy(s->frame);
    // Asked for before the commit, since a frame request takes effect with the commit that follows
    // it.
    s->frame = l.marshalFlags(s->surface, kFrame, l.callback, v, 0, nullptr);
    if (s->frame != nullptr) listen(l, s->frame, &kCallbackListener, s);
    l.marshalFlags(s->surface, kCommit, nullptr, v, 0);
    s->committedAt = std::chrono::steady_clock::now();
    // Requests wait in the client's buffer until flushed; without this the picture could sit there
    // until something else writes to the connection.
    l.flush(s->display);
}

#else

// Gives the type a body on other platforms. No object of it is made here, and the functions below
// exist so that callers link without platform checks of their own.
struct WaylandShm {};

WaylandShm* openWaylandShm(void*, void*) {
    return nullptr;
}
bool sizeWaylandShm(WaylandShm*, std::int32_t, std::int32_t) {
    return false;
}
void waylandShmChanged(WaylandShm*, const FitRect&) {}
void waylandShmChangedAll(WaylandShm*) {}
bool waylandShmPending(const WaylandShm*) {
    return false;
}
bool waylandShmBegin(WaylandShm*, ShmCanvas*) {
    return false;
}
void waylandShmCommit(WaylandShm*) {}

#endif

}  // namespace kit
