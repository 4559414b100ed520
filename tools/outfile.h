// outfile.h -- mazesim's output files: telling files apart, and writing beside a target then renaming
#pragma once

#include <cstdio>
#include <string>

// One file mazesim writes. A regular file (or one not there yet) is written
// under a temporary name in the target's own directory and renamed over the
// target only by commitOutput, so that a failed run leaves the target as it
// was. A stream that cannot be renamed ("-" for standard output, a device, a
// pipe, a FIFO) is written in place.
struct OutputFile {
    std::string
        writePath;  // where a writer that opens files itself writes: the temporary file, or the stream
    std::string temporary;      // the temporary file while it exists, else empty
    std::string target;         // renamed onto by placeOutput (a symbolic link resolved); empty when in place
    std::FILE* file = nullptr;  // open for writing; null for a writer that opens writePath itself
    bool toOut = false;         // file is the out stream, which is never closed here
};

// True when the two paths, as named on the command line, are the same file:
// the same device and inode when both exist, else the same path once the
// directory part is resolved. A null path stands for the file behind out.
bool sameFile(const char* a, const char* b, std::FILE* out);

// Gets path ready to be written, touching no existing file: a regular target
// must be writable and its directory must take a temporary file, which is
// made now. With stream, output->file is opened for writing, and a path of
// "-" means out itself; without, a writer opens output->writePath later. Returns 0, or an
// errno value saying why path cannot be written.
int prepareOutput(OutputFile* output, const char* path, bool stream, std::FILE* out);

// Ends a successful write: flushes output->file (closing it unless it is
// out) and syncs a temporary file to the disk. Returns 0 or the errno value
// of the first step that failed (the temporary file is then removed).
int finishOutput(OutputFile* output);

// Renames a finished temporary file over its target; nothing for a file
// written in place. Returns 0 or the errno value (the temporary file is then
// removed and the target left as it was).
int placeOutput(OutputFile* output);

// Abandons output after a failure: closes output->file unless it is out and
// removes the temporary file; the target is not touched. Safe to call twice.
void discardOutput(OutputFile* output);
