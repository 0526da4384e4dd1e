// Test-only helpers: run an outside program (argument vector, no shell) and
// turn decoded pictures into plain RGBA bytes for comparison.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace vex::test {

// Runs the program found on PATH with its output sent to `output` (or
// /dev/null); answers true when it exits with status 0.
inline bool RunTool(const std::vector<std::string>& args, const std::string& output = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when the program can be started (answers to a version query).
inline bool HaveTool(const std::string& name, const std::string& versionFlag)
{
    return RunTool({name, versionFlag});
}

// ARGB rows to RGBA bytes.
inline std::vector<uint8_t> ArgbToRgba(const unsigned char* argb, size_t pixels)
{
    std::vector<uint8_t> out(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        out[4 * i] = argb[4 * i + 1];
        out[4 * i + 1] = argb[4 * i + 2];
        out[4 * i + 2] = argb[4 * i + 3];
        out[4 * i + 3] = argb[4 * i];
    }
    return out;
}

// Index rows ((width + 3) & ~3 apart) with an RGBA palette to RGBA bytes.
inline std::vector<uint8_t> IndexToRgba(const unsigned char* idx, const unsigned char* palette,
                                        size_t width, size_t height)
{
    const size_t stride = (width + 3) & ~size_t(3);
    std::vector<uint8_t> out;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const unsigned char* e = palette + 4 * idx[y * stride + x];
            out.insert(out.end(), e, e + 4);
        }
    return out;
}

}  // namespace vex::test

namespace vex::test {

// The tags of an FLV file image: type (8 audio, 9 video), timestamp, body.
struct FlvTag {
    int type = 0;
    uint32_t ms = 0;
    std::vector<uint8_t> body;
};

inline std::vector<FlvTag> ReadFlvTags(const std::vector<uint8_t>& flv)
{
    std::vector<FlvTag> tags;
    if (flv.size() < 13)
        return tags;
    size_t p = 13;
    while (p + 11 <= flv.size()) {
        FlvTag t;
        t.type = flv[p];
        const size_t size = (size_t(flv[p + 1]) << 16) | (size_t(flv[p + 2]) << 8) | flv[p + 3];
        t.ms = (uint32_t(flv[p + 7]) << 24) | (uint32_t(flv[p + 4]) << 16) | (uint32_t(flv[p + 5]) << 8) | flv[p + 6];
        if (p + 11 + size + 4 > flv.size())
            break;
        t.body.assign(flv.begin() + long(p + 11), flv.begin() + long(p + 11 + size));
        tags.push_back(std::move(t));
        p += 11 + size + 4;
    }
    return tags;
}

}  // namespace vex::test

namespace vex::test {

// Takes over a new[] buffer handed back by a codec; empty for null.
inline std::vector<uint8_t> Take(unsigned char* p, unsigned long n)
{
    std::unique_ptr<unsigned char[]> owned(p);
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>{};
}

// A zlib stream of the bytes.
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(n);
    if (compress2(z.data(), &n, raw.data(), uLong(raw.size()), 9) != Z_OK)
        return {};
    z.resize(n);
    return z;
}

// Sends the process's error output to a file while it lives (libjpeg reports
// every broken stream there).
class QuietStderr {
public:
    explicit QuietStderr(const std::string& logFile)
    {
        std::fflush(stderr);
        m_log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        m_saved = dup(2);
        if (m_log >= 0)
            dup2(m_log, 2);
    }
    ~QuietStderr()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            dup2(m_saved, 2);
            close(m_saved);
        }
        if (m_log >= 0)
            close(m_log);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_log = -1;
    int m_saved = -1;
};

}  // namespace vex::test
