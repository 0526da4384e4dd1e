// Replays inputs through one fuzz target without libFuzzer, so the corpus can
// run under gcc's sanitizers in CI.
//
//   <target>_replay [--timeout=SECONDS] [--rss-limit-mb=MB] [--ext=.EXT] [--variants] PATH...
//
// PATH is a file or a folder (walked recursively, in name order; with --ext
// only the files of that extension). With --variants each input also runs cut
// short and with bytes flipped. An input that uses more CPU time than the
// timeout (or runs ten times as long on the clock), or a run whose peak memory
// passes the limit, is reported and fails the replay; a crash fails it through the
// sanitizers. Exit status 0 when every input passed.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SWFBase/Fuzz/FuzzInput.h"

namespace fs = std::filesystem;

namespace {

// Seconds of CPU time the process has used (every thread; the watchdog's own
// share is negligible).
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Watches the input being run from a second thread: a hang cannot be caught
// from inside, so the watchdog ends the process with a report. The limit
// counts the CPU time the input used, so a busy machine does not make a slow
// input fail; ten times the limit in wall-clock time catches an input that
// waits without using the CPU.
class Watchdog {
public:
    explicit Watchdog(double seconds) : m_limit(seconds), m_thread([this] { Run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Start(const std::string& input)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_input = input;
        m_started = std::chrono::steady_clock::now();
        m_startedCpu = ProcessCpuSeconds();
        m_running = true;
        m_wake.notify_all();
    }
    void Stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (!m_running) {
                m_wake.wait(lock);
                continue;
            }
            // The CPU time is looked at twice a second.
            using Clock = std::chrono::steady_clock;
            const Clock::time_point wallDeadline =
                m_started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10 * m_limit));
            const Clock::time_point next = std::min<Clock::time_point>(wallDeadline, Clock::now() + std::chrono::milliseconds(500));
            m_wake.wait_until(lock, next);
            if (!m_running || m_stop) continue;
            const double cpu = ProcessCpuSeconds() - m_startedCpu;
            const bool overCpu = cpu > m_limit;
            if (overCpu || Clock::now() >= wallDeadline) {
                std::fflush(stdout);
                if (overCpu)
                    std::fprintf(stderr, "TIMEOUT: %s used more than %g s of CPU time\n", m_input.c_str(), m_limit);
                else
                    std::fprintf(stderr, "TIMEOUT: %s ran longer than %g s (%.1f s of CPU time)\n", m_input.c_str(),
                                 10 * m_limit, cpu);
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    double m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_input;
    std::chrono::steady_clock::time_point m_started;
    double m_startedCpu = 0;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

long PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void Collect(const fs::path& path, const std::string& ext, std::vector<fs::path>& out)
{
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<fs::path> found;
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_regular_file(ec) && (ext.empty() || it->path().extension() == ext))
                found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    } else {
        out.push_back(path);
    }
}

bool ReadAll(const fs::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The input itself, then (with variants) cut at a half, a seventh and 40
// bytes, and with every 97th byte from the ninth flipped.
std::vector<std::vector<uint8_t>> Variants(const std::vector<uint8_t>& bytes, bool variants)
{
    std::vector<std::vector<uint8_t>> out{bytes};
    if (!variants) return out;
    for (size_t cut : {bytes.size() / 2, bytes.size() / 7, size_t(40)})
        if (cut < bytes.size()) out.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    if (bytes.size() > 30) {
        std::vector<uint8_t> flipped = bytes;
        for (size_t k = 9; k < flipped.size(); k += 97) flipped[k] ^= 0x5A;
        out.push_back(std::move(flipped));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    double timeout = 20;
    long rssLimitMb = 2048;
    bool variants = false;
    std::string ext;
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--timeout=", 10) == 0) {
            timeout = std::atof(arg + 10);
        } else if (std::strncmp(arg, "--rss-limit-mb=", 15) == 0) {
            rssLimitMb = std::atol(arg + 15);
        } else if (std::strncmp(arg, "--ext=", 6) == 0) {
            ext = arg + 6;
        } else if (std::strcmp(arg, "--variants") == 0) {
            variants = true;
        } else if (arg[0] == '-') {
            std::fprintf(stderr, "usage: %s [--timeout=SECONDS] [--rss-limit-mb=MB] [--ext=.EXT] [--variants] PATH...\n",
                         argv[0]);
            return 2;
        } else {
            paths.push_back(arg);
        }
    }
    std::vector<fs::path> inputs;
    for (const fs::path& path : paths) Collect(path, ext, inputs);
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 2;
    }

    // Line by line, so the report of the last inputs survives a crash.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Watchdog watchdog(timeout > 0 ? timeout : 20);
    int failures = 0;
    long peakBefore = PeakRssMb();
    for (const fs::path& path : inputs) {
        std::vector<uint8_t> bytes;
        if (!ReadAll(path, bytes)) {
            std::fprintf(stderr, "FAILED: cannot read %s\n", path.c_str());
            ++failures;
            continue;
        }
        const double startCpu = ProcessCpuSeconds();
        watchdog.Start(path.string());
        for (const std::vector<uint8_t>& input : Variants(bytes, variants)) {
            // An exact-size heap copy: reads past the input are caught.
            uint8_t* copy = input.empty() ? nullptr : new uint8_t[input.size()];
            if (copy) std::memcpy(copy, input.data(), input.size());
            LLVMFuzzerTestOneInput(copy, input.size());
            delete[] copy;
        }
        watchdog.Stop();
        const double cpuMs = (ProcessCpuSeconds() - startCpu) * 1000;
        const long rss = PeakRssMb();
        std::printf("ok %8.1f ms CPU %6ld MB  %s\n", cpuMs, rss, path.c_str());
        // The peak only grows: blame the input that pushed it over the limit.
        if (rss > rssLimitMb && peakBefore <= rssLimitMb) {
            std::fprintf(stderr, "MEMORY: peak %ld MB passed %ld MB with %s\n", rss, rssLimitMb, path.c_str());
            ++failures;
        }
        peakBefore = rss;
    }
    std::printf("%zu inputs, %d failed\n", inputs.size(), failures);
    return failures == 0 ? 0 : 1;
}
