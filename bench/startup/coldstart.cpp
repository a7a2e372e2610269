// Times programs from the moment they are started to their window's first paint, and
// reads their resident memory after start (both reported by FirstPaintProbe).
//
//   bench_coldstart [--runs N] PROGRAM...
//
// Runs each program N times (default 11), the programs taking turns so that a busy
// machine weighs on all of them alike, each run a new process on the offscreen platform (or
// the one QT_QPA_PLATFORM names) with a fresh home folder. Prints, per program, one line:
//   result <program> start_ms=<median> rss_kb=<median> min_ms=<..> max_ms=<..> runs=<N>
#include "benchstats.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Sample {
    double startMs = 0;
    long rssKb = 0;
};

long long steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One run of `program`; false when it did not report a first paint.
bool runOnce(const std::string &program, const std::string &errFile, Sample *sample)
{
    int out[2];
    if (::pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    // The program's warnings are kept aside and shown only when a run fails.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};

    pid_t pid = 0;
    const long long startedNs = steadyNs();
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(rc));
        ::close(out[0]);
        return false;
    }

    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0)
            text.append(buf, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    const size_t at = text.find("firstpaint_ns=");
    if (at == std::string::npos) {
        std::fprintf(stderr, "%s reported no first paint (exit status %d); its messages:\n",
                     program.c_str(), status);
        std::ifstream err(errFile);
        std::cerr << err.rdbuf() << std::flush;
        return false;
    }
    long long paintedNs = 0;
    long rss = 0;
    if (std::sscanf(text.c_str() + at, "firstpaint_ns=%lld rss_kb=%ld", &paintedNs, &rss) != 2)
        return false;
    sample->startMs = double(paintedNs - startedNs) / 1e6;
    sample->rssKb = rss;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 11;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            programs.push_back(arg);
    }
    if (programs.empty()) {
        std::fprintf(stderr, "usage: bench_coldstart [--runs N] PROGRAM...\n");
        return 2;
    }

    // Offscreen unless the caller names a platform (xcb, to time a real display).
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char home[] = "/tmp/vexlo-coldstart.XXXXXX";
    if (!::mkdtemp(home)) {
        std::perror("mkdtemp");
        return 1;
    }
    ::setenv("HOME", home, 1);
    ::setenv("XDG_RUNTIME_DIR", home, 1);
    const std::string errFile = std::string(home) + "/stderr.txt";

    std::vector<std::vector<Sample>> samples(programs.size());
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        for (size_t p = 0; p < programs.size() && ok; ++p) {
            Sample s;
            ok = runOnce(programs[p], errFile, &s);
            if (ok)
                samples[p].push_back(s);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    if (!ok)
        return 1;

    for (size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> ms;
        std::vector<long> rss;
        for (const Sample &s : samples[p]) {
            ms.push_back(s.startMs);
            rss.push_back(s.rssKb);
        }
        std::printf("result %s start_ms=%.1f rss_kb=%ld min_ms=%.1f max_ms=%.1f runs=%zu\n",
                    programs[p].c_str(), benchstats::median(ms), benchstats::median(rss),
                    *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                    ms.size());
    }
    return 0;
}
