// mazesim.cpp -- the headless runner's program entry
#include <cstdio>

#include "sim.h"

int main(int argc, char** argv) {
    return runMazesim(argc, argv, stdout, stderr);
}
