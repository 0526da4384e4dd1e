// Helpers shared by the writer tests: run a writer into a fresh stream and
// show the bytes as lower-case hex.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "SWFBase/SWFSDK/FSWFStream.h"

namespace vex::swfsdk::test {

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char buf[3];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
    }
    return s;
}

inline std::vector<uint8_t> Written(const std::function<void(FSWFStream*)>& write) {
    FSWFStream s;
    write(&s);
    s.FlushBits();
    return s.TakeBytes();
}

// Runs a program with an argument vector (no shell); its standard output is
// collected into `out`. Answers the exit status, -1 when it could not run.
inline int RunCapture(const std::vector<std::string>& args, std::string* out) {
    int fds[2];
    if (args.empty() || pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), ::environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        if (out != nullptr)
            out->append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveProgram(const std::string& name) {
    std::string ignored;
    return RunCapture({name, "-version"}, &ignored) == 0;
}

}  // namespace vex::swfsdk::test
