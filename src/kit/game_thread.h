// game_thread.h -- the game's own thread beside the window's: its start, its result, the process's end at a
// close
#pragma once

#include <thread>

namespace kit::detail {

// For a windowed backend (SDL, Win32) that keeps the main thread for the
// window and runs the game on a thread of its own.

// Main thread, in runWindowed: starts game(arg) on a thread of its own in
// *thread. When the game returns, its result is kept for gameResult(),
// gameFinished() becomes true and wake() is called (from the game thread).
// When no thread can be had (a process limit), prints "TITLE: cannot start
// the game thread: REASON" on stderr and returns false, *thread left empty.
bool startGameThread(std::thread* thread, int (*game)(void* arg), void* arg, const char* title,
                     void (*wake)());

// Whether the game started by startGameThread has returned. Any thread.
bool gameFinished();

// What the game returned; meaningful once gameFinished() is true.
int gameResult();

// Any thread: a close, SIGINT, SIGTERM or a lost display ends the process
// here and now with status 0, the game thread wherever it is (stdout and
// stderr flushed first).
[[noreturn]] void exitProcessNow();

}  // namespace kit::detail
