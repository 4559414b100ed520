// mazesim.cpp -- the headless runner's program entry
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "sim.h"
#include "tempfiles.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// A run that cannot have the memory it needs ends with one line, like any other failure.
[[noreturn]] void outOfMemory() {
    removeHeldTemporaries();
    std::fputs("mazesim: out of memory\n", stderr);
    std::fflush(stderr);
    std::_Exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(outOfMemory);
#ifdef SIGXFSZ
    // Past a file size limit a write fails with EFBIG and is reported like any
    // other, instead of the signal ending the run with its temporary files left.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef _WIN32
    // Traces and messages are written byte for byte, LF line ends and all.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    removeTemporariesOnSignals();
    return runMazesim(argc, argv, stdout, stderr);
}
