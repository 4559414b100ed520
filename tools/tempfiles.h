// tempfiles.h -- the run's temporary files: made and named under one hold, removed when a signal ends the run
#pragma once

#include <string>

// Called once by mazesim's main before the run. From then on a signal that
// would end the process (INT, TERM, HUP, QUIT, PIPE, USR1, USR2, ALRM, VTALRM,
// PROF, XCPU; on Windows Ctrl-C, Ctrl-Break and the console's close) first
// removes every temporary file still held, then ends the process as the
// signal would have (the same status, a core where the signal makes one). A
// signal that the process was started with ignored stays ignored.
void removeTemporariesOnSignals();

// Removes every temporary file still held, now, without letting go of the
// names. For an end that cannot go back through the run (mazesim's out of
// memory handler).
void removeHeldTemporaries();

// Creates a new file from *path, whose last six bytes are "XXXXXX" and are
// replaced by unique ones, and holds its name: no ending signal can come
// between the file's creation and its name being held. Returns the file
// descriptor (open for writing), or -1 with errno set. Called by outfile.cpp.
int makeTemporary(std::string* path);

// Stops holding the temporary file path after renaming it onto target, or
// after removing it when target is null. When the rename fails the file is
// removed instead; either way its name is let go. Returns 0, or -1 with errno set. Called by outfile.cpp.
int releaseTemporary(const std::string& path, const char* target);

// While one lives, an ending signal waits: the run's last writes and renames
// happen whole or not at all. Scopes nest. Used by mazesim around the PNG
// and the renames that put the outputs in place.
struct SignalHold {
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};
