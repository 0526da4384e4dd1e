// Benchmark: time to read the DoABC blocks of every movie under a folder, and
// time to decompile all of them in every view. Not a test; run by hand:
//   AS3Decompile_bench <folder>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "SWFBase/ASDecompile/AS3DecompileAll.h"
#include "SWFBase/ASDecompile/AS3TestMovie_test.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of movies>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;
    std::vector<as3test::AbcBlock> blocks;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
        if (entry.path().extension() != ".swf") continue;
        for (auto& b : as3test::ReadAbcBlocks(entry.path().string())) blocks.push_back(std::move(b));
    }
    const auto t0 = Clock::now();
    size_t classes = 0;
    for (const auto& b : blocks) {
        // No output stream is given: this pass parses the structure and produces no text.
        AS3abcCodeSegment seg(b.body.data(), b.body.size(), b.tagCode, nullptr);
        seg.ParseStructure(false);
        classes += seg.GetClassCount();
    }
    const auto t1 = Clock::now();
    size_t chars = 0;
    for (const auto& b : blocks) chars += AS3DecompileAll(b.body.data(), b.body.size(), b.tagCode);
    const auto t2 = Clock::now();
    const double readMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double allMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
    std::printf("blocks %zu, classes %zu\nread: %.1f ms\ndecompile (6 views + listings): %.1f ms, %zu chars\n"
                "ratio: %.1fx\n",
                blocks.size(), classes, readMs, allMs, chars, readMs > 0 ? allMs / readMs : 0.0);
    return 0;
}
