// wayland_shm.h -- the window's picture in shared memory on a Wayland surface: buffers drawn in place where
// they lack, only the changed parts damaged
#pragma once

#include <cstdint>

#include "kit/window_fit.h"

namespace kit {

// What one buffer lacks of the picture, or the damage to announce with the
// next commit: up to kParts rectangles (a part beyond them joins the one
// whose bounding box it grows least), or all of it.
struct PartList {
    static constexpr int kParts = 64;
    FitRect parts[kParts];
    std::int32_t count = 0;
    std::int32_t all = 0;  // 1: the whole buffer
};

// Adds part (clipped to w x h; nothing when empty or already covered by one
// of the list's parts) to list, so that the list's parts cover every part
// ever added since it was emptied. Called by the Wayland presenter for every
// changed part, for each buffer's lacks and the pending damage.
void addPart(PartList* list, const FitRect& part, std::int32_t w, std::int32_t h);

// Sets the list to "all" (a buffer drawn anew: new, resized, exposed).
void markAll(PartList* list);

// What the presenter knows of its buffers, kept apart from the protocol:
// what each lacks, which the compositor holds, the damage of the next commit.
struct ShmLedger {
    static constexpr int kBuffers = 2;
    std::int32_t w = 0;
    std::int32_t h = 0;
    PartList lacks[kBuffers];
    std::int32_t busy[kBuffers] = {};  // committed and not yet released
    PartList damage;                   // changed since the last commit
};

// New buffers of w x h: each lacks everything, all of it is damage.
void ledgerReset(ShmLedger* ledger, std::int32_t w, std::int32_t h);
// The picture changed in part (buffer pixels) / everywhere.
void ledgerChanged(ShmLedger* ledger, const FitRect& part);
void ledgerChangedAll(ShmLedger* ledger);
// A buffer to commit next: one the compositor does not hold, when there is
// damage to commit; -1 otherwise.
int ledgerPick(const ShmLedger* ledger);
// Buffer i, drawn where it lacked, is committed with the damage.
void ledgerCommitted(ShmLedger* ledger, int i);

struct WaylandShm;

// A buffer free to draw into: its pixels (0x00RRGGBB, stride pixels a row)
// and what it lacks of the picture as it stands now (drawn before it is
// committed; beyond that it already holds the picture).
struct ShmCanvas {
    std::uint32_t* pixels = nullptr;
    std::int32_t stride = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    const PartList* lacks = nullptr;
};

// Binds the compositor's shared memory on its own event queue for SDL's
// connection and surface (a wl_display and a wl_surface, opaque here).
// nullptr where it cannot (not Linux, no libwayland-client, no wl_shm):
// the caller then presents as before. Called once by the SDL backend's
// main thread after the window is made; every other call below is made on
// that thread too, and none waits for the compositor.
WaylandShm* openWaylandShm(void* display, void* surface);

// Makes the buffers w x h real pixels (the surface's buffer scale times its
// size). A change of size drops the old buffers; new ones lack everything.
// False when the memory cannot be had.
bool sizeWaylandShm(WaylandShm* shm, std::int32_t w, std::int32_t h);

// The picture changed in part (buffer pixels): every buffer lacks it and the
// next commit damages it. markAll: the whole picture changed.
void waylandShmChanged(WaylandShm* shm, const FitRect& part);
void waylandShmChangedAll(WaylandShm* shm);

// True when there is a change not yet committed.
bool waylandShmPending(const WaylandShm* shm);

// A free buffer to bring up to date when there is a change to commit and
// the compositor has shown the last commit (its frame callback came, or a
// second has passed without it); false otherwise, and the change waits for
// a later call. The events for the buffers are taken from their queue here
// (SDL's event pump reads them from the connection).
bool waylandShmBegin(WaylandShm* shm, ShmCanvas* canvas);

// Commits the buffer waylandShmBegin gave (now holding the whole picture)
// with the pending damage, asks for a frame callback and flushes.
void waylandShmCommit(WaylandShm* shm);

}  // namespace kit
