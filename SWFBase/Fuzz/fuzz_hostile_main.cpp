// Writes the named hostile inputs into OUT/<target>/<name>, for the replay
// tests and as extra seeds for fuzzing.
//   fuzz_hostile [--open] OUT [MAX_BYTES]
// With MAX_BYTES only the inputs up to that size are written; with --open
// only the inputs that still fail their bounds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SWFBase/Fuzz/HostileInputs.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const bool open = argc > 1 && std::string(argv[1]) == "--open";
    if (open) {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fuzz_hostile [--open] OUT [MAX_BYTES]\n");
        return 2;
    }
    const fs::path root = argv[1];
    const unsigned long long maxBytes = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : ~0ull;
    for (const vex::fuzz::HostileInput& input : vex::fuzz::HostileInputs()) {
        if (input.bytes.size() > maxBytes || input.open != open) continue;
        std::error_code ec;
        fs::create_directories(root / input.target, ec);
        const fs::path path = root / input.target / input.name;
        const fs::path temp = path.string() + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(input.bytes.data()),
                      static_cast<std::streamsize>(input.bytes.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", temp.c_str());
                return 1;
            }
        }
        fs::rename(temp, path, ec);
        if (ec) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), ec.message().c_str());
            return 1;
        }
        std::printf("%9zu  %s\n", input.bytes.size(), path.c_str());
    }
    return 0;
}
