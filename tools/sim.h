// sim.h -- mazesim's run: its command line, the headless game and the trace observer
#pragma once

#include <cstdio>

// Runs mazesim with the command line argv[0..argc) (argv[0] the program
// name): plays the game on the headless backend, writes the trace and the
// PNG asked for. Returns the exit status: 0 on a normal stop, 2 after one
// line "mazesim: ..." on err for a bad command line, a run that could never
// end, two options naming the same file, an unreadable or malformed key
// script or an output that cannot be written (the message names the reason).
// A trace to "-" goes to out. Regular output files are written beside their
// targets and renamed over them only once the run has succeeded; a failed
// run leaves every existing file as it was. The key script is read as the
// run reaches its keys: a regular file is checked whole first (a malformed
// one writes nothing), a pipe or device line by line, where a malformed line
// ends the run with 2 and the files as they were. An option given twice is
// refused; what a message echoes has its control characters escaped.
// --help prints the usage on out and returns 0.
int runMazesim(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
