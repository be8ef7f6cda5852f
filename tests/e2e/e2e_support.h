// Shared pieces of the end-to-end tests: where the built library, the tool and the corpus are,
// a sink that keeps the trace, and running ppt97 as a child process.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"

extern char **environ;

namespace e2e {

// The share of pixels of two PNG pages of the same size that differ by more than a little in
// some channel; 1 when they cannot be compared.
inline double DifferingShare(const std::string &a, const std::string &b) {
    cairo_surface_t *x = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t *y = cairo_image_surface_create_from_png(b.c_str());
    double share = 1;
    if (cairo_surface_status(x) == CAIRO_STATUS_SUCCESS && cairo_surface_status(y) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(x) == cairo_image_surface_get_width(y) &&
        cairo_image_surface_get_height(x) == cairo_image_surface_get_height(y)) {
        const int w = cairo_image_surface_get_width(x), h = cairo_image_surface_get_height(x);
        long differing = 0;
        for (int row = 0; row < h; ++row) {
            const unsigned char *p = cairo_image_surface_get_data(x) + row * cairo_image_surface_get_stride(x);
            const unsigned char *q = cairo_image_surface_get_data(y) + row * cairo_image_surface_get_stride(y);
            for (int i = 0; i < 4 * w; i += 4) {
                bool differs = false;
                for (int c = 0; c < 3; ++c) differs = differs || std::abs(p[i + c] - q[i + c]) > 48;
                differing += differs ? 1 : 0;
            }
        }
        share = static_cast<double>(differing) / (static_cast<double>(w) * h);
    }
    cairo_surface_destroy(x);
    cairo_surface_destroy(y);
    return share;
}

// True when two PNG files hold the same pixels (red, green and blue), however encoded.
inline bool SamePixels(const std::string &a, const std::string &b) {
    cairo_surface_t *x = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t *y = cairo_image_surface_create_from_png(b.c_str());
    bool same = cairo_surface_status(x) == CAIRO_STATUS_SUCCESS && cairo_surface_status(y) == CAIRO_STATUS_SUCCESS &&
                cairo_image_surface_get_width(x) == cairo_image_surface_get_width(y) &&
                cairo_image_surface_get_height(x) == cairo_image_surface_get_height(y);
    const int w = same ? cairo_image_surface_get_width(x) : 0, h = same ? cairo_image_surface_get_height(x) : 0;
    for (int row = 0; same && row < h; ++row) {
        const auto *p = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(x) + row * cairo_image_surface_get_stride(x));
        const auto *q = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(y) + row * cairo_image_surface_get_stride(y));
        for (int i = 0; same && i < w; ++i) same = (p[i] & 0xFFFFFF) == (q[i] & 0xFFFFFF);
    }
    cairo_surface_destroy(x);
    cairo_surface_destroy(y);
    return same;
}

inline std::string BinDir() { return DZ_BIN_DIR; }
inline std::string FilterPath() { return BinDir() + "/dozud_iz97.so"; }
inline std::string ToolPath() { return BinDir() + "/ppt97"; }

inline bool IsDirectory(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The corpus directory: PPT97_CORPUS when set (it must then exist), else the shared corpus
// beside the source tree. Empty with *why set when there is none to use.
inline std::string CorpusDir(bool *required) {
    const char *env = std::getenv("PPT97_CORPUS");
    *required = env != nullptr && *env != 0;
    if (*required) return env;
    return std::string(DZ_SOURCE_DIR) + "/../shared/corpus/poi";
}

// Skips the test when no corpus is configured and none is beside the sources; fails when
// PPT97_CORPUS names a directory that is not there.
#define E2E_REQUIRE_CORPUS(dir)                                                                \
    bool corpusRequired_ = false;                                                              \
    const std::string dir = ::e2e::CorpusDir(&corpusRequired_);                                \
    if (!::e2e::IsDirectory(dir)) {                                                            \
        if (corpusRequired_) FAIL() << "PPT97_CORPUS is set to " << dir << ", which is missing"; \
        GTEST_SKIP() << "no corpus at " << dir;                                                \
    }

inline std::vector<std::string> CorpusFiles(const std::string &dir) {
    std::vector<std::string> files;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return files;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ppt") == 0)
            files.push_back(dir + "/" + name);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string BaseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the trace lines in memory.
class LinesSink : public OutputSink {
public:
    bool keepPolls = false;
    std::vector<std::string> lines;
    void Entry(EntryPoint ep, int32_t result) override {
        std::string s;
        TraceAppendEntry(s, ep, result);
        s.pop_back();
        lines.push_back(std::move(s));
    }
    void Output(const OutputCall &call) override {
        if (call.poll && !keepPolls) return;
        std::string s;
        TraceAppendOutput(s, call);
        s.pop_back();
        lines.push_back(std::move(s));
    }
};

// A loaded filter, unloaded at the end of the test.
struct LoadedFilter {
    FilterLibrary library;
    std::string error;
    bool ok;
    LoadedFilter() { ok = HostLoadFilter(FilterPath(), &library, &error); }
    ~LoadedFilter() { HostUnloadFilter(&library); }
};

struct ProcessResult {
    bool exited = false;  // ended by exit, not by a signal
    int code = -1;        // exit code, or the signal number
    bool timedOut = false;
    double seconds = 0;    // wall-clock time it ran
    int64_t peakBytes = 0; // its peak resident size (the kernel's, from wait4)
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with its output captured in files; kills it after the timeout.
inline ProcessResult RunProcess(const std::vector<std::string> &args, int timeoutSeconds = 120) {
    ProcessResult r;
    char outPath[] = "/tmp/ppt97-e2e-out-XXXXXX";
    char errPath[] = "/tmp/ppt97-e2e-err-XXXXXX";
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    if (outFd < 0 || errFd < 0) return r;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);
    if (spawned == 0) {
        int status = 0;
        rusage usage{};
        const auto began = std::chrono::steady_clock::now();
        const auto deadline = began + std::chrono::seconds(timeoutSeconds);
        for (;;) {
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            if (done == pid) break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &usage);
                r.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        r.peakBytes = static_cast<int64_t>(usage.ru_maxrss) * 1024;
        if (WIFEXITED(status)) {
            r.exited = true;
            r.code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            r.code = WTERMSIG(status);
        }
    }
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    unlink(outPath);
    unlink(errPath);
    // In the sanitizer build a report ends the child by a signal, which most tests catch; a
    // report is a failure whatever exit the test expects.
    for (const char *report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        if (r.err.find(report) != std::string::npos)
            ADD_FAILURE() << args[0] << ": sanitizer report in a child process:\n" << r.err;
    return r;
}

inline std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace e2e
