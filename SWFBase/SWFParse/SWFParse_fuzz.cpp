// Fuzz target over loading and the tag loop. Built with libFuzzer
// (VEX_LIBFUZZER) it fuzzes; otherwise its main replays the files and
// folders named on the command line, so CI runs the seeds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SWFBase/SWFParse/SWFHeaderCheck.h"
#include "SWFBase/SWFParse/SWFParse.h"

namespace {

// The path is built once per process (static local), so every fuzz run overwrites the same file
// and main can remove it at the end; the pid keeps separate processes from sharing it.
std::string ScratchFile()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("swfparse_fuzz_" + std::to_string(getpid()) + ".swf")).string();
    return path;
}

// The same file goes through three readers: a full load, a header-only load and the frame-size
// check. Each parser is destroyed before the next starts, and the results are ignored, so only
// crashes count.
void ParseFile(const std::string& path)
{
    {
        CSWFParse movie;
        movie.m_strFileName = "input.swf";
        movie.ParseFileStructure(path.c_str(), false);
    }
    {
        CSWFParse header;
        header.ParseFileStructure(path.c_str(), true);
    }
    CSWFHeaderCheck check;
    int w = 0, h = 0;
    check.GetSWFFrameSize(path, w, h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = ScratchFile();
    // The parsers read from a path, so the input is written to disk first; if the file cannot be
    // opened, the input is skipped.
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    ParseFile(path);
    return 0;
}

#ifndef VEX_LIBFUZZER
int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    size_t runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<fs::path> files;
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (auto& e : fs::recursive_directory_iterator(argv[i], ec))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else {
            files.emplace_back(argv[i]);
        }
        for (const fs::path& p : files) {
            // Files named directly are always replayed; files found in a folder are replayed only
            // if they end in .swf, since is_regular_file of the folder argument is false.
            if (p.extension() != ".swf" && !fs::is_regular_file(argv[i], ec))
                continue;
            std::ifstream in(p, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            // A few cut and flipped variants of each seed.
            for (size_t cut : {bytes.size() / 2, bytes.size() / 7, size_t(40)})
                if (cut < bytes.size())
                    LLVMFuzzerTestOneInput(bytes.data(), cut);
            if (bytes.size() > 30) {
                std::vector<uint8_t> flipped = bytes;
                // Every 97th byte from index 9 onward is XORed with 0x5A, which leaves the 8-byte
                // header intact.
                for (size_t k = 9; k < flipped.size(); k += 97)
                    flipped[k] ^= 0x5A;
                LLVMFuzzerTestOneInput(flipped.data(), flipped.size());
            }
            // Counts seeds, not calls: each seed can run up to five inputs.
            ++runs;
        }
    }
    std::remove(ScratchFile().c_str());
    printf("replayed %zu inputs\n", runs);
    return 0;
}
#endif
