// sim_run.h -- runs mazesim's command line in the test's process, keeping its status, output and messages
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sim.h"

// What one run of mazesim gave: its exit status and all it wrote on its
// standard output and standard error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// All of file from its start. Called by runSim and the tests that read files back.
inline std::string slurp(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    return text;
}

// Runs runMazesim with args after the program name, its output and messages
// caught in temporary files. Called by the mazesim and replay tests.
inline Outcome runSim(std::vector<std::string> args) {
    args.insert(args.begin(), "mazesim");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome outcome{runMazesim(static_cast<int>(argv.size()), argv.data(), out, err), "", ""};
    std::fflush(out);
    outcome.out = slurp(out);
    outcome.err = slurp(err);
    std::fclose(out);
    std::fclose(err);
    return outcome;
}
