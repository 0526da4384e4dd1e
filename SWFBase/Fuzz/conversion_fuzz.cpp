// A whole movie through the commands that import it into the movie model and
// write it out again: the FLA and XFL documents, the rebuilt movie, the SVG
// document and the HTML5 page. The movie and the outputs live in one scratch
// folder per process, emptied after each input.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Base/UserDefaults.h"
#include "Vexorin/AppHooks.h"
#include "Vexorin/Commands.h"

namespace {

namespace fs = std::filesystem;

// Made at the first input, removed when the process ends.
struct ScratchFolder {
    fs::path path;
    ScratchFolder()
    {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("vex-conversion-fuzz-" + std::to_string(getpid()));
        fs::create_directories(path);
        RegisterApplicationHooks();
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& Scratch()
{
    static const ScratchFolder folder;
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& scratch = Scratch();
    const std::string movie = (scratch / "in.swf").string();
    {
        std::ofstream out(movie, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            return 0;
    }
    const std::string w = scratch.string();
    const std::vector<std::vector<std::string>> runs = {
        {"fla", movie, "--out", w + "/m.fla", "--version", "8"},
        {"xfl", movie, "--out", w + "/m.xfl"},
        {"rebuild", movie, "--out", w + "/r.swf"},
        {"svg", movie, "--out", w + "/m.svg"},
        {"html5", movie, "--out", w + "/m.html"},
    };
    for (const auto& args : runs) {
        std::ostringstream out, err;
        vex::platform::UserDefaults::SetArguments(args);
        const int rc = vex::app::RunCommandLine(args, out, err);
        // A refusal must say why; anything but 0 or 1 is a fault.
        if (rc != 0 && !(rc == 1 && !err.str().empty()))
            std::abort();
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scratch, ec))
        if (entry.path().filename() != "in.swf")
            fs::remove_all(entry.path(), ec);
    return 0;
}
