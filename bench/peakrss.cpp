// peakrss.cpp -- runs one program and reports that program's own peak resident memory, for the benchmark
// report
//
//   peakrss [--term-after MS] PROGRAM [ARG...]
//
// Starts PROGRAM with its output sent to /dev/null, sends it SIGTERM after MS
// milliseconds when asked, waits for it and prints one JSON line
// {"maxrss_kib": N, "status": S}: the kernel's ru_maxrss of the child (KiB)
// and its exit status (128 + the signal when a signal ended it). A child
// started from a large process, such as the Python report, would have that
// process's resident size counted in its peak; this launcher is small, so
// the figure is the program's own. Exit status 0 when the run was measured,
// 2 for a bad command line, 1 when the program could not be started or ran
// past the five-minute limit (it is then killed).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr long kLimitMs = 5 * 60 * 1000;
constexpr long kPollMs = 5;

long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A whole decimal number 0..999999999; -1 when the text is not one.
long parseMs(const char* text) {
    if (text == nullptr || *text == '\0' || std::strlen(text) > 9) return -1;
    long value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10 + (*p - '0');
    }
    return value;
}

void pause(long ms) {
    const timespec ts{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&ts, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    long termAfter = -1;
    if (argc > 2 && std::strcmp(argv[1], "--term-after") == 0) {
        termAfter = parseMs(argv[2]);
        first = termAfter < 0 ? argc : 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: peakrss [--term-after MS] PROGRAM [ARG...]\n");
        return 2;
    }

    const pid_t child = fork();
    if (child < 0) {
        std::perror("peakrss: fork");
        return 1;
    }
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            close(devNull);
        }
        execvp(argv[first], argv + first);
        _exit(127);
    }

    const long start = nowMs();
    bool termSent = false;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            std::perror("peakrss: wait4");
            return 1;
        }
        const long elapsed = nowMs() - start;
        if (termAfter >= 0 && !termSent && elapsed >= termAfter) {
            kill(child, SIGTERM);
            termSent = true;
        }
        if (elapsed >= kLimitMs) {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            std::fprintf(stderr, "peakrss: %s ran past the limit and was killed\n", argv[first]);
            return 1;
        }
        pause(kPollMs);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 127) {
        std::fprintf(stderr, "peakrss: cannot start %s\n", argv[first]);
        return 1;
    }
    std::printf("{\"maxrss_kib\": %ld, \"status\": %d}\n", usage.ru_maxrss, code);
    return 0;
}
