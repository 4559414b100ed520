// mazesim.cpp -- the headless runner's program entry
#include <csignal>
#include <cstdio>

#include "sim.h"

int main(int argc, char** argv) {
    // Past a file size limit a write fails with EFBIG and is reported like any
    // other, instead of the signal ending the run with its temporary files left.
    std::signal(SIGXFSZ, SIG_IGN);
    return runMazesim(argc, argv, stdout, stderr);
}
