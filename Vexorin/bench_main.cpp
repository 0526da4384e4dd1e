// Measures the commands' work over many movies in one process, so that the
// figures leave process start-up out. Not a test: it prints times.
//   vexorin_bench read|info|tree|code|all|digest PATH...
// "read" only reads and inflates each movie, the floor the others compare
// against; "code" runs every code view (source, P-code, raw; plain and HTML);
// "all" runs info, tree and every code view. "digest" runs what "all" runs and
// prints a digest of each output instead of a time, so that two builds can be
// compared for equal output. Folders are searched for .swf.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "Vexorin/AppHooks.h"
#include "Vexorin/Commands.h"

namespace {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c == EOF ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::vector<std::string> Movies(const std::vector<std::string>& paths)
{
    std::vector<std::string> out;
    for (const std::string& p : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (auto& e : std::filesystem::recursive_directory_iterator(p, ec))
                if (e.is_regular_file() && e.path().extension() == ".swf")
                    out.push_back(e.path().string());
        } else {
            out.push_back(p);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the file and inflates a compressed body: what any reader must do.
size_t ReadAndInflate(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 8 || file[0] != 'C')
        return file.size();
    const uint32_t declared = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
    std::vector<unsigned char> body(std::min<uint32_t>(declared, 256u << 20));
    z_stream z{};
    inflateInit(&z);
    z.next_in = file.data() + 8;
    z.avail_in = static_cast<uInt>(file.size() - 8);
    z.next_out = body.data();
    z.avail_out = static_cast<uInt>(body.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return z.total_out;
}

// FNV-1a: enough to tell two outputs apart.
uint64_t Digest(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

const std::vector<std::vector<std::string>> kCodeViews = {
    {"code"}, {"code", "--pcode"}, {"code", "--raw"}, {"code", "--html"}, {"code", "--pcode", "--html"}, {"code", "--raw", "--html"},
};

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "");
    RegisterApplicationHooks();
    if (argc < 3) {
        std::cerr << "usage: vexorin_bench read|info|tree|code|all|digest PATH...\n";
        return 2;
    }
    const std::string mode = argv[1];
    const bool digest = mode == "digest";
    std::vector<std::vector<std::string>> runs;
    if (mode == "info" || mode == "all" || digest)
        runs.push_back({"info"});
    if (mode == "tree" || mode == "all" || digest)
        runs.push_back({"tree"});
    if (mode == "code" || mode == "all" || digest)
        runs.insert(runs.end(), kCodeViews.begin(), kCodeViews.end());
    if (runs.empty() && mode != "read") {
        std::cerr << "vexorin_bench: unknown mode " << mode << "\n";
        return 2;
    }
    const std::vector<std::string> movies = Movies(std::vector<std::string>(argv + 2, argv + argc));
    NullBuffer sink;
    std::ostream null(&sink);
    size_t failed = 0, bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& movie : movies) {
        if (mode == "read") {
            bytes += ReadAndInflate(movie);
            continue;
        }
        for (std::vector<std::string> words : runs) {
            words.insert(words.begin() + 1, movie);
            if (!digest) {
                failed += vex::app::RunCommandLine(words, null, null) != 0;
                continue;
            }
            std::ostringstream out, err;
            const int status = vex::app::RunCommandLine(words, out, err);
            std::string command;
            for (size_t i = 0; i < words.size(); ++i)
                if (i != 1)
                    command += (command.empty() ? "" : " ") + words[i];
            std::printf("%016llx %d %s %s\n", static_cast<unsigned long long>(Digest(out.str() + '\0' + err.str())),
                        status, command.c_str(), movie.c_str());
        }
    }
    if (digest)
        return 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu movies, %zu command runs failed, %.3f s", mode.c_str(), movies.size(), failed, seconds);
    if (mode == "read")
        std::printf(", %zu bytes", bytes);
    std::printf("\n");
    return 0;
}
